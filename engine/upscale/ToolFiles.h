#pragma once
// The names of the upscaler tool's files and of what the driver keeps beside them.

namespace Qor::Engine::Upscale::ToolFiles {

// The tool's executable, at the top level of its release archive (no extension on this system).
inline constexpr const char* Executable = "realesrgan-ncnn-vulkan";
// The digest of the archive that was unpacked into the tool folder.
inline constexpr const char* InstalledDigest = "installed.sha256";
// The pictures the tool reads and writes.
inline constexpr const char* PicturePattern = "*.png";
inline constexpr const char* PictureFormat = "png";
// The -n values of the two networks.
inline constexpr const char* GeneralModel = "realesrgan-x4plus";
inline constexpr const char* AnimeModel = "realesr-animevideov3";

} // namespace Qor::Engine::Upscale::ToolFiles
