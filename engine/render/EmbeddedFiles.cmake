# The files compiled into the engine: the window icon and every shader program as SPIR-V.
# Each program is compiled with glslang, checked with spirv-val and then written with the icon
# into one generated source file that defines the EmbeddedFiles table.

find_program(QOR_GLSLANG glslangValidator REQUIRED)
find_program(QOR_SPIRV_VAL spirv-val REQUIRED)

set(QOR_SHADER_PROGRAMS depth enhanced gamma mirror occlusion palette palette_colour palette_opaque
  palette_white post sky stereo)
# Full-screen passes share one vertex program and the palette program's variants take its vertex
# program, but for the one of white vertices: its pixel stage reads no vertex colour, so it takes
# the depth program's, which passes on only the position and the texture coordinate.
set(QOR_SCREEN_PROGRAMS gamma occlusion post stereo)
set(QOR_PALETTE_VARIANTS palette_colour palette_opaque)
set(QOR_TEXTURE_ONLY_VARIANTS palette_white)

function(qor_embed_files target)
  set(shader_dir ${PROJECT_SOURCE_DIR}/shaders)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${out_dir}/shaders)
  file(GLOB shader_includes CONFIGURE_DEPENDS ${shader_dir}/*.glsl)
  list(FILTER shader_includes EXCLUDE REGEX "\\.(vs|ps)\\.glsl$")

  set(entries "icon.png=${CMAKE_CURRENT_SOURCE_DIR}/render/icon.png")
  set(outputs "")
  foreach(program IN LISTS QOR_SHADER_PROGRAMS)
    foreach(stage vs ps)
      if(stage STREQUAL "vs")
        set(glslang_stage vert)
        set(entry vs_main)
      else()
        set(glslang_stage frag)
        set(entry ps_main)
      endif()
      set(source ${shader_dir}/${program}.${stage}.glsl)
      if(stage STREQUAL "vs" AND program IN_LIST QOR_SCREEN_PROGRAMS)
        set(source ${shader_dir}/screen.vs.glsl)
      elseif(stage STREQUAL "vs" AND program IN_LIST QOR_PALETTE_VARIANTS)
        set(source ${shader_dir}/palette.vs.glsl)
      elseif(stage STREQUAL "vs" AND program IN_LIST QOR_TEXTURE_ONLY_VARIANTS)
        set(source ${shader_dir}/depth.vs.glsl)
      endif()
      set(name shaders/${program}.${stage}.spv)
      set(output ${out_dir}/${name})
      add_custom_command(OUTPUT ${output}
        COMMAND ${QOR_GLSLANG} --quiet --target-env vulkan1.0 -S ${glslang_stage}
                --source-entrypoint main -e ${entry} -o ${output} ${source}
        COMMAND ${QOR_SPIRV_VAL} --target-env vulkan1.0 ${output}
        DEPENDS ${source} ${shader_includes}
        COMMENT "Shader ${name}"
        VERBATIM)
      list(APPEND outputs ${output})
      list(APPEND entries "${name}=${output}")
    endforeach()
  endforeach()

  set(generated ${out_dir}/EmbeddedFilesData.cpp)
  string(REPLACE ";" "|" entry_text "${entries}")
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DQOR_EMBED_OUTPUT=${generated} "-DQOR_EMBED_ENTRIES=${entry_text}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/render/WriteEmbeddedFiles.cmake
    DEPENDS ${outputs} ${CMAKE_CURRENT_SOURCE_DIR}/render/icon.png
            ${CMAKE_CURRENT_SOURCE_DIR}/render/WriteEmbeddedFiles.cmake
    COMMENT "Embedded files"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
