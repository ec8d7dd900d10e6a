#include "engine/upscale/RealEsrgan.h"

#include "engine/upscale/OutputTail.h"
#include "engine/upscale/ToolFiles.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/Path.h"
#include "runtime/process/ProcessRunner.h"

#include <fmt/format.h>

#include <memory>

namespace Qor::Engine::Upscale {
namespace {

namespace Texts {
constexpr const char* NotStarted = "{} didn't start";
constexpr const char* Failed = "{} failed (exit {}, {} of {} images; a Vulkan GPU is needed):\n{}";
} // namespace Texts

constexpr std::int32_t WaitStepMilliseconds = 200;

std::int32_t CountPictures(std::string_view folder) {
    return static_cast<std::int32_t>(Directory::GetFiles(folder, ToolFiles::PicturePattern).size());
}

// Ends the tool and everything it started, and waits until it and both readers are done.
void KillAndWait(ProcessRunner& process) {
    process.Kill(true);
    process.WaitForExit();
}

// Keeps a clean-up in the program's at-exit list while the tool runs, so that the tool never
// outlives the program.
class KillAtExit {
public:
    explicit KillAtExit(ProcessRunner& process)
        : m_id(ProcessRunner::CleanupList::Add([&process] { process.Kill(true); })) {}
    ~KillAtExit() { ProcessRunner::CleanupList::Remove(m_id); }
    KillAtExit(const KillAtExit&) = delete;
    KillAtExit& operator=(const KillAtExit&) = delete;

private:
    std::uint32_t m_id;
};

} // namespace

void RealEsrgan::Run(std::string_view inFolder, std::string_view outFolder, UpscaleModel model, std::int32_t scale,
                     const ImageProgress& progress, const CancellationToken& cancel) const {
    // The tool runs in its own folder, so every path it is given is made absolute first: a
    // relative folder would otherwise be taken from the tool folder.
    const std::string program = Path::GetFullPath(exePath);
    const std::string input = Path::GetFullPath(inFolder);
    const std::string output = Path::GetFullPath(outFolder);
    Directory::CreateDirectory(output);
    const std::int32_t inputs = CountPictures(input);

    ProcessStartInfo info;
    info.FileName = program;
    info.ArgumentList = {"-i", input, "-o", output, "-n", ModelName(model), "-s", fmt::format("{}", scale),
                         "-f", ToolFiles::PictureFormat};
    info.WorkingDirectory = Path::GetDirectoryName(program);
    info.RedirectStandardOutput = true;
    info.RedirectStandardError = true;
    info.CreateNoWindow = true;
    // Declared before the process, so that it outlives the readers that fill it.
    OutputTail tail;
    const std::unique_ptr<ProcessRunner> process = ProcessRunner::Start(info);
    if (!process) {
        throw InvalidOperationException(fmt::format(Texts::NotStarted, exePath));
    }
    process->OnOutput = [&tail](const std::optional<std::string>& line) { tail.Add(line); };
    process->OnError = [&tail](const std::optional<std::string>& line) { tail.Add(line); };
    process->ReadOutput();
    process->ReadErrorOutput();
    {
        KillAtExit cleanup(*process);
        try {
            WaitWithProgress(*process, output, progress, cancel);
        } catch (...) {
            // Whatever stopped the wait (a cancel, a failing progress callable, a folder gone),
            // the tool does not run on unobserved.
            if (!process->HasExited()) {
                try {
                    KillAndWait(*process);
                } catch (...) {
                    // The first failure is the one to report.
                }
            }
            throw;
        }
    }

    const std::int32_t outputs = CountPictures(output);
    if (progress) {
        progress(outputs);
    }
    const auto exitCode = static_cast<std::int32_t>(process->ExitCode());
    if (exitCode != 0 || outputs != inputs) {
        throw InvalidOperationException(
            fmt::format(Texts::Failed, ToolFiles::Executable, exitCode, outputs, inputs, tail.Text()));
    }
    process->Close();
}

void RealEsrgan::WaitWithProgress(ProcessRunner& process, std::string_view outFolder, const ImageProgress& progress,
                                  const CancellationToken& cancel) {
    while (!process.WaitFor(WaitStepMilliseconds)) {
        if (cancel.IsCancellationRequested()) {
            KillAndWait(process);
            throw OperationCanceledException(Messages::Canceled);
        }
        if (progress) {
            progress(CountPictures(outFolder));
        }
    }
    // Also waits for both readers, so that every line has reached the tail.
    process.WaitForExit();
}

} // namespace Qor::Engine::Upscale
