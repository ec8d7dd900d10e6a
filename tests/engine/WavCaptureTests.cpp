/*
 * Records the mixer's output to float WAV files and checks both the bytes and the handling of the
 * file on disk. Some tests drive a capture through the AudioEngine, where mixing supplies the
 * samples; others append samples to a WavCapture directly. A capture collects its data in a hidden
 * temporary file beside the target, and closing it puts the finished file in the target's place.
 * The target is therefore read only after a close, except where a test shows that it is still
 * unchanged.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/audio/WavCapture.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include "fixtures/CaptureFile.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace Qor::Engine::Audio {
namespace {

// Checks a capture with tools of its own: soxi for the header as sox reads it, sox's statistics
// for the peak level, and a plain Python reading of the frames for length and levels.
constexpr const char* CheckScript = R"(
import math, struct, subprocess, sys
path, frames, peak, rms = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
def soxi(flag):
    return subprocess.run(['soxi', flag, path], capture_output=True, text=True, check=True).stdout.strip()
def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)
if soxi('-c') != '2': fail('channels ' + soxi('-c'))
if soxi('-r') != '44100': fail('rate ' + soxi('-r'))
if soxi('-b') != '32': fail('bits ' + soxi('-b'))
if soxi('-e') != 'Floating Point PCM': fail('encoding ' + soxi('-e'))
if int(soxi('-s')) != frames: fail('frames ' + soxi('-s'))
stats = subprocess.run(['sox', path, '-n', 'stats'], capture_output=True, text=True, check=True).stderr
level = [line.split()[-1] for line in stats.splitlines() if line.startswith('Pk lev dB')][0]
if abs(float(level) - 20 * math.log10(peak)) > 0.05: fail('sox peak level ' + level)
data = open(path, 'rb').read()
if data[:4] != b'RIFF' or data[8:16] != b'WAVEfmt ' or data[36:40] != b'data': fail('chunk names')
if struct.unpack_from('<IHHIIHH', data, 16) != (16, 3, 2, 44100, 352800, 8, 32): fail('fmt chunk')
if struct.unpack_from('<I', data, 4)[0] != 36 + frames * 8: fail('riff size')
if struct.unpack_from('<I', data, 40)[0] != frames * 8: fail('data size')
samples = struct.unpack_from('<%df' % (frames * 2), data, 44)
for side in (samples[0::2], samples[1::2]):
    if abs(max(abs(s) for s in side) - peak) > 1e-3: fail('peak %f' % max(abs(s) for s in side))
    level = math.sqrt(sum(s * s for s in side) / len(side))
    if abs(level - rms) > 1e-3: fail('rms %f' % level)
)";

// Mixing for zero seconds yields no block. The inner scope matters: destroying the engine
// completes the file, and only then is it read.
TEST(WavCaptureTests, ACaptureWithoutBlocksIsAHeaderWithEmptyData) {
    Tests::TempFolder folder;
    const std::string path = folder / "empty.wav";
    {
        AudioEngine engine(true);
        engine.StartCapture(path);
        engine.Mix(0.0f);
    }
    const Tests::CaptureFile file = Tests::ReadCapture(path);
    ASSERT_EQ(file.Bytes.size(), 44u);
    EXPECT_EQ(file.TextAt(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 without data.
    EXPECT_EQ(file.U32At(4), 36u);
    EXPECT_EQ(file.TextAt(8, 8), "WAVEfmt ");
    EXPECT_EQ(file.U32At(16), 16u);
    // Format 3 is IEEE float. Two channels of 4 bytes make 8 bytes per frame, and 44100 frames of
    // 8 bytes make the 352800 bytes per second below.
    EXPECT_EQ(file.U16At(20), 3);
    EXPECT_EQ(file.U16At(22), 2);
    EXPECT_EQ(file.U32At(24), 44100u);
    EXPECT_EQ(file.U32At(28), 352800u);
    EXPECT_EQ(file.U16At(32), 8);
    EXPECT_EQ(file.U16At(34), 32);
    EXPECT_EQ(file.TextAt(36, 4), "data");
    EXPECT_EQ(file.U32At(40), 0u);
}

// Needs sox, soxi and Python to be installed, as the finished file is judged by programs that
// share no code with the capture.
TEST(WavCaptureTests, AMutedToneIsReadBackBySoxAndPython) {
    Tests::TempFolder folder;
    const std::string path = folder / "tone.wav";
    // 441 Hz: exactly 100 frames per period, looped.
    auto tone = std::make_shared<Sound>();
    for (int i = 0; i < 100; ++i) {
        // Sample 25 is the top of the sine, so the peak of 0.5 is really reached and not just
        // approached.
        tone->Samples.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * i / 100.0)));
    }
    tone->Channels = 1;
    tone->Rate = 44100;
    tone->Loop = 1;
    {
        AudioEngine engine(true);
        engine.StartCapture(path);
        engine.Play(tone, 1.0f, 1.0f, 0.0f, 0);
        // Half a second in 30 frames of 1/60 s.
        for (int frame = 0; frame < 30; ++frame) {
            engine.Mix(1.0f / 60.0f);
        }
        // Closed by hand while the engine still lives, so the size can be checked at once: 30
        // mixes of 735 frames give 22050 frames of 8 bytes after the header.
        engine.Capture().Close();
        EXPECT_EQ(std::filesystem::file_size(path), 44u + 22050u * 8u);
    }
    // A sine's effective level is its peak divided by the square root of 2, here about 0.3536. The
    // 22050 frames cover 220.5 periods, and a half period has the same level as a whole one, so
    // the cut does not shift it.
    EXPECT_EQ(Tests::RunTool(Tests::Python, {"-c", CheckScript, path, "22050", "0.5", std::to_string(0.5 / std::sqrt(2.0))}), 0);
}

TEST(WavCaptureTests, TheTargetChangesOnlyWhenTheCaptureCloses) {
    Tests::TempFolder folder;
    const std::string path = folder / "take.wav";
    File::WriteAllText(path, "old take");
    WavCapture capture;
    capture.Start(path);
    // Eight samples are four stereo frames, 32 bytes.
    const std::vector<float> block(8, 0.25f);
    capture.Append(block);
    EXPECT_EQ(File::ReadAllText(path), "old take");
    // The size counts the header even though the target has not been touched yet.
    EXPECT_EQ(capture.Size(), 44u + 32u);
    capture.Close();
    EXPECT_FALSE(capture.IsRunning());
    const Tests::CaptureFile file = Tests::ReadCapture(path);
    EXPECT_EQ(file.U32At(4), 68u);
    EXPECT_EQ(file.U32At(40), 32u);
    // Compared for equality without a tolerance: floats go into the file unchanged.
    EXPECT_EQ(file.Samples(), block);
    // Only the finished file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    // Closing a capture that is already closed must do no harm.
    capture.Close();
}

TEST(WavCaptureTests, AStaleRecordingOfAKilledCaptureIsRemovedAndARunningOneKept) {
    Tests::TempFolder folder;
    const std::string path = folder / "take.wav";
    // Left by a capture that was killed: nobody holds it.
    File::WriteAllText(folder / ".take.wav.qor-tmp-0", "stale frames");
    WavCapture first;
    first.Start(path);
    // The stale file was removed and its number 0 taken again; otherwise the new capture would
    // have had to use number 1.
    EXPECT_FALSE(std::filesystem::exists(folder / ".take.wav.qor-tmp-1"));
    // A second capture of the same file while the first runs leaves the first one's file alone.
    WavCapture second;
    second.Start(path);
    EXPECT_TRUE(std::filesystem::exists(folder / ".take.wav.qor-tmp-0"));
    EXPECT_TRUE(std::filesystem::exists(folder / ".take.wav.qor-tmp-1"));
    first.Append(std::vector<float>(4, 0.5f));
    // The order of the two closes decides the result. The first puts its 16 bytes of data in
    // place, then the second replaces them with its empty capture, hence the data size of 0 below.
    first.Close();
    second.Close();
    EXPECT_EQ(Tests::ReadCapture(path).U32At(40), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(WavCaptureTests, ASecondStartCompletesTheFirstCapture) {
    Tests::TempFolder folder;
    WavCapture capture;
    capture.Start(folder / "first.wav");
    capture.Append(std::vector<float>(2, 0.5f));
    capture.Start(folder / "second.wav");
    // Readable before any call to Close, since the second Start finished the first file. Two
    // samples are one frame of 8 bytes.
    EXPECT_EQ(Tests::ReadCapture(folder / "first.wav").U32At(40), 8u);
    capture.Close();
    // Nothing of the first capture's samples carries over into the second.
    EXPECT_EQ(Tests::ReadCapture(folder / "second.wav").U32At(40), 0u);
}

TEST(WavCaptureTests, ACaptureWritesThroughALinkAndKeepsTheFilesMode) {
    Tests::TempFolder folder;
    const std::string real = folder / "real.wav";
    const std::string link = folder / "link.wav";
    File::WriteAllText(real, "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    WavCapture capture;
    capture.Start(link);
    capture.Close();
    // Replacing the link's own path would have turned it into a plain file and left real.wav with
    // its old text.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::file_size(real), 44u);
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    // The mask drops the file type bits. A newly created file would get its mode from the umask,
    // so 0640 shows that the old mode was carried over.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(WavCaptureTests, AnUncreatableFileIsAnIOException) {
    Tests::TempFolder folder;
    const std::string missing = folder / "no-such-folder/take.wav";
    AudioEngine engine(true);
    try {
        // The failure has to come at the start, not after a whole recording when the capture is
        // closed.
        engine.StartCapture(missing);
        FAIL() << "no exception";
    } catch (const IOException& error) {
        EXPECT_EQ(std::string(error.what()), "Could not create file '" + missing + "'");
    }
    // A folder cannot be the target either.
    EXPECT_THROW(engine.StartCapture(folder.Path()), IOException);
    // A read-only file stays as it is, as it would for a file opened for writing.
    const std::string locked = folder / "locked.wav";
    File::WriteAllText(locked, "keep");
    ::chmod(locked.c_str(), 0444);
    // Root may write despite the mode, so the check runs only where the lock really holds.
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_THROW(engine.StartCapture(locked), IOException);
        EXPECT_EQ(File::ReadAllText(locked), "keep");
    }
    EXPECT_FALSE(engine.Capture().IsRunning());
    // After the failed starts the engine must still mix, just without recording.
    engine.Mix(0.1f);
}

} // namespace
} // namespace Qor::Engine::Audio
