#pragma once
// Window and GPU tests run on software Vulkan under a private X server with the Khronos
// validation layer on. The layer writes its reports to a log file that each test reads back.

#include "runtime/core/Console.h"
#include "runtime/core/TextWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Qor::Tests {

// Collects what is written to it, line by line.
class CapturingWriter final : public Qor::TextWriter {
public:
    void Write(std::string_view text) override { Text += text; }
    void Flush() override {}
    std::string Text;
};

// Replaces the error console for one test.
class ScopedErrorCapture {
public:
    ScopedErrorCapture() { Qor::Console::SetError(&m_writer); }
    ~ScopedErrorCapture() { Qor::Console::SetError(nullptr); }
    ScopedErrorCapture(const ScopedErrorCapture&) = delete;
    ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;
    const std::string& Text() const { return m_writer.Text; }

private:
    CapturingWriter m_writer;
};

// Replaces the standard output console for one test.
class ScopedOutCapture {
public:
    ScopedOutCapture() { Qor::Console::SetOut(&m_writer); }
    ~ScopedOutCapture() { Qor::Console::SetOut(nullptr); }
    ScopedOutCapture(const ScopedOutCapture&) = delete;
    ScopedOutCapture& operator=(const ScopedOutCapture&) = delete;
    const std::string& Text() const { return m_writer.Text; }
    bool Has(const std::string& text) const { return m_writer.Text.find(text) != std::string::npos; }
    void Clear() { m_writer.Text.clear(); }

private:
    CapturingWriter m_writer;
};

// Turns the validation layer on for the whole test program, reporting errors and warnings of
// every kind to a log file in a private folder.
class ValidationLayer {
public:
    static ValidationLayer& Instance() {
        static ValidationLayer layer;
        return layer;
    }

    // The log's contents since the last call.
    std::string TakeNewReports() {
        std::string text = ReadLog();
        std::string fresh = text.size() > m_seen ? text.substr(m_seen) : std::string();
        m_seen = text.size();
        return fresh;
    }

    // The layer announces itself once per process, when the first Vulkan instance loads it;
    // without that line nothing was checked.
    bool WasActive() const { return ReadLog().find("Khronos Validation Layer Active") != std::string::npos; }

    // Fails the current test on every error or warning the layer reported since the last check.
    void ExpectNoReports() {
        std::string reports = TakeNewReports();
        EXPECT_TRUE(WasActive()) << "the validation layer did not run";
        EXPECT_EQ(reports.find("Validation Error"), std::string::npos) << reports;
        EXPECT_EQ(reports.find("Validation Warning"), std::string::npos) << reports;
    }

    const std::string& LogPath() const { return m_log; }

private:
    std::string ReadLog() const {
        std::ifstream in(m_log);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    ValidationLayer() {
        char folder[] = "/tmp/qor-vk-XXXXXX";
        if (!::mkdtemp(folder)) {
            ADD_FAILURE() << "no folder for the validation settings";
            return;
        }
        m_folder = folder;
        m_log = m_folder + "/validation.log";
        std::ofstream settings(m_folder + "/vk_layer_settings.txt");
        settings << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                 << "khronos_validation.report_flags = error,warn,info\n"
                 << "khronos_validation.log_filename = " << m_log << "\n";
        settings.close();
        ::setenv("VK_LAYER_SETTINGS_PATH", m_folder.c_str(), 1);
        ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    }
    ~ValidationLayer() {
        std::remove((m_folder + "/vk_layer_settings.txt").c_str());
        std::remove(m_log.c_str());
        ::rmdir(m_folder.c_str());
    }

    std::string m_folder;
    std::string m_log;
    std::size_t m_seen = 0;
};

} // namespace Qor::Tests
