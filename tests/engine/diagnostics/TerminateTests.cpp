// The process log's installation and its terminate handler, in real child processes (death tests):
// the child installs the log, with a file in the parent's temporary folder, lets an exception
// escape a thread and dies.

#include "engine/diagnostics/LogRing.h"
#include "engine/diagnostics/LogWriter.h"
#include "runtime/core/Console.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Engine::Diagnostics {
namespace {

using Qor::Tests::TempFolder;

std::string LastLine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        last = line;
    }
    return last;
}

template <typename Thrown>
void DieOfUncaught(const std::string& logPath, Thrown thrown) {
    LogRing& ring = LogRing::Install(500);
    ring.OpenFile(logPath);
    std::thread([thrown] { throw thrown; }).join();
}

// A console writer whose writes never return, as in a thread that ended the process in the
// middle of printing.
class StuckWriter final : public TextWriter {
public:
    void Write(std::string_view) override {
        Entered = true;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    void Flush() override {}
    std::atomic<bool> Entered{false};
};

void DieWhileAnotherThreadIsStuckInAWrite() {
    static StuckWriter stuck;
    Console::SetError(&stuck);
    LogRing::Install(500);
    std::thread([] { Console::Error().WriteLine("never finished"); }).detach();
    while (!stuck.Entered) {
        std::this_thread::yield();
    }
    std::thread([] { throw std::runtime_error("boom"); }).join();
}

// Installing wraps both console writers around the ones current before, once: a second call
// returns the same ring with its first capacity. Exits 0 when all held.
void InstallTwiceAndPrint() {
    TextWriter& out = Console::Out();
    TextWriter& error = Console::Error();
    LogRing& ring = LogRing::Install(2);
    const bool wrapped = &Console::Out() != &out && &Console::Error() != &error;
    LogRing& again = LogRing::Install(500);
    const bool wrappedOnce = &Console::Out() != &out && dynamic_cast<LogWriter*>(&Console::Out()) != nullptr;
    Console::WriteLine("one");
    Console::Error().WriteLine("two");
    Console::WriteLine("three");
    const bool kept = ring.Tail(10) == std::vector<std::string>{"two", "three"};
    std::exit(wrapped && wrappedOnce && &again == &ring && ring.Capacity() == 2 && kept ? 0 : 1);
}

TEST(TerminateTests, InstallWrapsBothConsoleWritersOnce) {
    EXPECT_EXIT(InstallTwiceAndPrint(), testing::ExitedWithCode(0), "two\n");
}

TEST(TerminateTests, UnhandledStandardExceptionIsReportedAndAborts) {
    TempFolder folder;
    const std::string path = folder / "qor.log";
    EXPECT_EXIT(DieOfUncaught(path, std::runtime_error("boom")), testing::KilledBySignal(SIGABRT),
                "Unhandled exception: boom\n");
    EXPECT_EQ(LastLine(path), "Unhandled exception: boom");
}

TEST(TerminateTests, UnhandledExceptionOfAnotherTypeIsUnknown) {
    TempFolder folder;
    const std::string path = folder / "qor.log";
    EXPECT_EXIT(DieOfUncaught(path, 42), testing::KilledBySignal(SIGABRT), "Unhandled exception: unknown\n");
    EXPECT_EQ(LastLine(path), "Unhandled exception: unknown");
}

TEST(TerminateTests, WriterLockHeldForEverDelaysTheReportByAtMostASecond) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(DieWhileAnotherThreadIsStuckInAWrite(), testing::KilledBySignal(SIGABRT),
                "Unhandled exception: boom\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
} // namespace Qor::Engine::Diagnostics
