#pragma once
// GLB files for the model reader's and writer's tests: made once per test program by the fixture
// script (laid out with Python's struct and json, independently of the project's writer), and the
// Khronos validator that every written file is checked with.

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Tests {

inline constexpr const char* GltfValidatorDir = "/opt/qor-deps/gltf-validator-2.0.0-dev.3.10";
inline constexpr const char* Node = "/usr/bin/node";

// The bytes of the named case of tests/fixtures/gltf/make_glb.py.
inline std::vector<std::uint8_t> GlbCase(const std::string& name) {
    static TempFolder folder;
    static ToolRun made = RunTool({Python, FixturePath("gltf/make_glb.py"), folder.Path()});
    if (made.ExitCode != 0) {
        return {};
    }
    return ReadFile(folder / (name + ".glb"));
}

// Runs the validator over the files; the output lists each file's errors.
inline ToolRun ValidateGlb(const std::vector<std::string>& files) {
    std::vector<std::string> words = {Node, FixturePath("gltf/validate.js"), GltfValidatorDir};
    words.insert(words.end(), files.begin(), files.end());
    return RunTool(words);
}

} // namespace Qor::Tests
