// A stand-in for the upscaler tool realesrgan-ncnn-vulkan in the driver's tests. It takes the
// tool's arguments (-i folder -o folder -n model -s factor -f png) and enlarges every PNG directly
// in the input folder by the factor, with nearest-neighbour pixels, into the output folder under
// the same name.
//
// The file stand-in-mode.txt beside the program (key=value lines) changes what it does:
//   exit=N         the exit code (0)
//   lines=N        prints N lines "line 1" ... "line N" first
//   stream=S       where those lines go: out, err, or both alternating (out first; the default)
//   missing=1      leaves the last picture (in name order) out
//   wrongsize=1    writes the first picture one factor larger than asked
//   delay=MS       waits between pictures
//   sleep=S        sleeps S seconds before the pictures
//   grandchild=1   first starts a child of its own that sleeps 60 seconds
//   ends=1         also records the end of a run that wrote its pictures
// Every start appends "start <pid> <arguments>" to stand-in-starts.txt beside the program,
// "grandchild <pid>" for the child it started, and with ends=1 "end <pid>" when it is done.

#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* ModeFile = "stand-in-mode.txt";
constexpr const char* StartsFile = "stand-in-starts.txt";
constexpr int UsageExitCode = 2;
constexpr int GrandchildSeconds = 60;

std::string OwnFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) {
        return ".";
    }
    return Qor::Path::GetDirectoryName(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

std::map<std::string, std::string> ReadMode(const std::string& folder) {
    std::map<std::string, std::string> mode;
    const std::string path = Qor::Path::Combine(folder, ModeFile);
    if (!Qor::File::Exists(path)) {
        return mode;
    }
    for (const std::string& line : Qor::File::ReadAllLines(path)) {
        const std::vector<std::string> parts = Qor::String::Split(line, '=', 2, Qor::StringSplitOptions::TrimEntries);
        if (parts.size() == 2) {
            mode[parts[0]] = parts[1];
        }
    }
    return mode;
}

int Number(const std::map<std::string, std::string>& mode, const char* key, int fallback = 0) {
    const auto found = mode.find(key);
    std::int32_t value = 0;
    return found != mode.end() && Qor::Int32::TryParse(found->second, value) ? value : fallback;
}

// Appends one line with a single write, so that the lines of concurrent writers never mix.
void Record(const std::string& folder, const std::string& line) {
    const std::string path = Qor::Path::Combine(folder, StartsFile);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file >= 0) {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
        ::close(file);
    }
}

struct Arguments {
    std::string input;
    std::string output;
    std::string model;
    int factor = 0;
};

bool Parse(int argc, char** argv, Arguments& arguments) {
    std::string format;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "-i") {
            arguments.input = value;
        } else if (flag == "-o") {
            arguments.output = value;
        } else if (flag == "-n") {
            arguments.model = value;
        } else if (flag == "-s") {
            std::int32_t factor = 0;
            arguments.factor = Qor::Int32::TryParse(value, factor) ? factor : 0;
        } else if (flag == "-f") {
            format = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !arguments.input.empty() && !arguments.output.empty() && !arguments.model.empty() &&
           arguments.factor >= 1 && arguments.factor <= 16 && format == "png";
}

void PrintLines(int count, const std::string& stream) {
    for (int i = 1; i <= count; ++i) {
        const bool toError = stream == "err" || (stream != "out" && i % 2 == 0);
        std::FILE* target = toError ? stderr : stdout;
        std::fprintf(target, "line %d\n", i);
        std::fflush(target);
    }
}

std::vector<std::uint8_t> Enlarge(const Qor::Formats::Png::Image& image, int factor) {
    const auto width = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(factor);
    const auto height = static_cast<std::size_t>(image.Height) * static_cast<std::size_t>(factor);
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t from = ((y / factor) * static_cast<std::size_t>(image.Width) + x / factor) * 4;
            std::copy_n(image.Pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        pixels.begin() + static_cast<std::ptrdiff_t>((y * width + x) * 4));
        }
    }
    return pixels;
}

void StartGrandchild(const std::string& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::sleep(GrandchildSeconds);
        ::_exit(0);
    }
    if (child > 0) {
        Record(folder, fmt::format("grandchild {}", child));
    }
}

int Upscale(int argc, char** argv) {
    const std::string folder = OwnFolder();
    std::vector<std::string> words(argv + 1, argv + argc);
    Record(folder, fmt::format("start {} {}", ::getpid(), Qor::String::Join(" ", words)));
    const std::map<std::string, std::string> mode = ReadMode(folder);

    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: -i input -o output -n model -s scale -f png\n");
        return UsageExitCode;
    }
    if (Number(mode, "grandchild") != 0) {
        StartGrandchild(folder);
    }
    const auto stream = mode.find("stream");
    PrintLines(Number(mode, "lines"), stream == mode.end() ? "both" : stream->second);
    std::this_thread::sleep_for(std::chrono::seconds(Number(mode, "sleep")));

    std::vector<std::string> pictures = Qor::Directory::GetFiles(arguments.input, "*.png");
    if (Number(mode, "missing") != 0 && !pictures.empty()) {
        pictures.pop_back();
    }
    Qor::Directory::CreateDirectory(arguments.output);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(Number(mode, "delay")));
        }
        const Qor::Formats::Png::Image image = Qor::Formats::Png::Decode(Qor::File::ReadAllBytes(pictures[i]));
        const int factor = arguments.factor + (i == 0 && Number(mode, "wrongsize") != 0 ? 1 : 0);
        const std::vector<std::uint8_t> pixels = Enlarge(image, factor);
        Qor::File::WriteAllBytes(
            Qor::Path::Combine(arguments.output, Qor::Path::GetFileName(pictures[i])),
            Qor::Formats::Png::Encode(static_cast<std::uint32_t>(image.Width * factor), image.Height * factor, pixels,
                                      true));
    }
    if (Number(mode, "ends") != 0) {
        Record(folder, fmt::format("end {}", ::getpid()));
    }
    return Number(mode, "exit");
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Upscale(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stand-in failed: %s\n", error.what());
        return 1;
    }
}
