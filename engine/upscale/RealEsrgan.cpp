/*
 * Installs the upscaler program from a zip archive and checks its SHA-256 before unpacking.
 * Install returns at once if IsInstalled finds the program and a matching digest file. Otherwise
 * Fetch brings the archive into a temporary file, by download or by CopyHashed, and returns its
 * digest for comparison. Only after unpacking and setting the executable bits is the digest file
 * written, which later calls to IsInstalled rely on.
 */
#include "engine/upscale/RealEsrgan.h"

#include "engine/upscale/ToolFiles.h"
#include "runtime/compression/ZipFile.h"
#include "runtime/core/Exceptions.h"
#include "runtime/hashing/Sha256.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/io/TemporaryFile.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/Uri.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace Qor::Engine::Upscale {
namespace {

namespace Texts {
constexpr const char* DigestNeeded = "upscaler_sha256 needed for {}";
constexpr const char* DigestMismatch = "{}: SHA-256 {}, expected {}";
constexpr const char* WriteFailed = "{}: write failed";
constexpr const char* NotCreated = "Could not create file '{}': {}";
constexpr const char* NotExecutable = "Could not make '{}' executable: {}";
} // namespace Texts

constexpr std::size_t CopyBlockSize = 65536;
constexpr std::string_view FileScheme = "file";
constexpr mode_t ReadBits = S_IRUSR | S_IRGRP | S_IROTH;

// The unpacking writes no permission bits: whoever may read the executable may now run it.
void MakeExecutable(const std::string& path) {
    const std::string native = Path::ToNative(path).string();
    struct stat status {};
    if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return; // no executable at the archive's top level: the run reports it
    }
    // Drops the file type from st_mode and keeps the permission and special bits that chmod takes.
    const mode_t mode = status.st_mode & 07777;
    // Each read bit sits two places above the execute bit of the same class, so the shift copies
    // read to execute: 0644 becomes 0755 and 0640 becomes 0750. The owner's execute bit is set in
    // any case.
    if (::chmod(native.c_str(), mode | ((mode & ReadBits) >> 2) | S_IXUSR) != 0) {
        throw IOException(fmt::format(Texts::NotExecutable, path, std::strerror(errno)));
    }
}

std::string HexDigest(std::vector<std::uint8_t> digest) { return Convert::ToHexString(digest); }

} // namespace

std::string RealEsrgan::ModelName(UpscaleModel model) {
    return model == UpscaleModel::Anime ? ToolFiles::AnimeModel : ToolFiles::GeneralModel;
}

// Only the Anime model follows the requested scale; any other runs at 4 whatever was asked for.
std::int32_t RealEsrgan::ToolScale(UpscaleModel model, std::int32_t scale) {
    return model == UpscaleModel::Anime ? scale : 4;
}

std::string RealEsrgan::ExePath(std::string_view toolFolder) { return Path::Combine(toolFolder, ToolFiles::Executable); }

bool RealEsrgan::IsInstalled(std::string_view toolFolder, const UpscalerSource& source) {
    // Without a digest nothing counts as installed: an empty installed.sha256 would otherwise let
    // whatever program lies in the folder run unproven.
    if (source.sha256.empty()) {
        return false;
    }
    const std::string digestFile = Path::Combine(toolFolder, ToolFiles::InstalledDigest);
    if (!File::Exists(ExePath(toolFolder)) || !File::Exists(digestFile)) {
        return false;
    }
    try {
        // Trimming tolerates a line end in the file. The comparison is otherwise exact, including
        // the case of the hex letters.
        return String::Trim(File::ReadAllText(digestFile)) == source.sha256;
    } catch (const FileNotFoundException&) {
        return false;
    }
}

RealEsrgan RealEsrgan::Install(std::string_view toolFolder, const UpscalerSource& source, const ByteProgress& progress,
                               const CancellationToken& cancel) {
    if (IsInstalled(toolFolder, source)) {
        return RealEsrgan(ExePath(toolFolder));
    }
    // Refused before a folder is created or anything is fetched, since the archive could not be
    // checked.
    if (source.sha256.empty()) {
        throw InvalidDataException(fmt::format(Texts::DigestNeeded, source.url));
    }
    const std::string folder(toolFolder);
    Directory::CreateDirectory(folder);
    {
        // A fresh, exclusively created file rather than a fixed name: removed again whatever happens.
        TemporaryFile archive(Path::ToNative(folder).string());
        if (archive.Error() != 0) {
            throw IOException(fmt::format(Texts::NotCreated, archive.Name(), std::strerror(archive.Error())));
        }
        const std::string zipPath = archive.Name();
        try {
            const std::string digest = Fetch(source, zipPath, progress, cancel);
            // Must stay ahead of the extraction, so that nothing from a mismatching archive
            // reaches the tool folder. The configured digest has to use the same letter case as
            // HexDigest.
            if (digest != source.sha256) {
                throw InvalidDataException(fmt::format(Texts::DigestMismatch, source.url, digest, source.sha256));
            }
            Compression::ZipFile::ExtractToDirectory(zipPath, folder, true);
            MakeExecutable(ExePath(folder));
        } catch (...) {
            File::Delete(zipPath);
            throw;
        }
        File::Delete(zipPath);
    }
    // Written last: an exception in fetching, checking, unpacking or MakeExecutable leaves this
    // step undone.
    File::WriteAllText(Path::Combine(folder, ToolFiles::InstalledDigest), source.sha256);
    return RealEsrgan(ExePath(folder));
}

// Takes three kinds of source: a URI with a scheme other than file is downloaded, a file URI is
// read from its local path, and text that is no URI is itself used as a path.
std::string RealEsrgan::Fetch(const UpscalerSource& source, std::string_view zipPath, const ByteProgress& progress,
                              const CancellationToken& cancel) {
    const std::optional<Uri> uri = Uri::TryCreate(source.url);
    if (uri && String::ToLowerInvariant(uri->Scheme()) != FileScheme) {
        Net::HttpClient::DownloadFile(source.url, std::string(zipPath), progress, cancel);
        // The download is hashed by reading the saved file back, so the digest covers the bytes
        // that will be unpacked.
        std::ifstream written = File::OpenRead(zipPath);
        return HexDigest(Security::Sha256::HashStream(written));
    }
    const std::string localPath = uri ? uri->LocalPath() : source.url;
    std::ifstream input = File::OpenRead(localPath);
    return CopyHashed(input, File::GetLength(localPath), zipPath, progress, cancel);
}

// Copies and hashes in one pass over the input. The length serves only the progress reports; the
// copy ends when the stream yields no more bytes.
std::string RealEsrgan::CopyHashed(std::istream& stream, std::int64_t length, std::string_view zipPath,
                                   const ByteProgress& progress, const CancellationToken& cancel) {
    std::ofstream output = File::Create(zipPath);
    Security::Sha256 hash;
    std::vector<std::uint8_t> block(CopyBlockSize);
    std::int64_t done = 0;
    for (;;) {
        stream.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and sets the fail state, so the byte count decides
        // instead: 70000 bytes arrive as 65536, then 4464, then 0.
        const auto count = static_cast<std::size_t>(stream.gcount());
        if (count == 0) {
            break;
        }
        // Cancellation is noticed between blocks; the exception leaves a partial file, which
        // Install deletes.
        cancel.ThrowIfCancellationRequested();
        output.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
        if (!output) {
            throw IOException(fmt::format(Texts::WriteFailed, zipPath));
        }
        hash.Update(std::span(block.data(), count));
        done += static_cast<std::int64_t>(count);
        if (progress) {
            progress(done, length);
        }
    }
    // Bytes still buffered reach the file only now; a failure here is as much a failed write.
    output.close();
    if (!output) {
        throw IOException(fmt::format(Texts::WriteFailed, zipPath));
    }
    return HexDigest(hash.Finish());
}

} // namespace Qor::Engine::Upscale
