// The Ogg page writer (RFC 3533) behind the recording encoder: one logical
// stream written into a byte sink. Packets are appended to the current page;
// a page ends only when its segment table holds 255 lacing values (the packet
// then continues on the next page), after a packet written with EndOfPage, or
// after the last packet (EndOfStream, flagged). A page's granule position is
// that of the last packet ending on it (-1 when none does). Single-threaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/file_system.h"

namespace quorvel::audio {

// Where finished pages go. A sink may fail; the writer then stops.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Status<std::string> write(std::span<const std::uint8_t> bytes) = 0;
  // Called once after the last page: makes everything durable.
  virtual Status<std::string> finish() { return {}; }
};

// Writes into a new file (never replacing one), buffered; finish() flushes and
// syncs it. The file stays locked until the sink is dropped, so other
// code can tell it is being written (file_is_owned). A sink that is dropped
// unfinished removes its file.
class FileSink final : public ByteSink {
 public:
  static Result<std::unique_ptr<FileSink>, std::string> create(const std::filesystem::path& path);
  ~FileSink() override;
  Status<std::string> write(std::span<const std::uint8_t> bytes) override;
  Status<std::string> finish() override;

 private:
  FileSink(std::filesystem::path path, std::unique_ptr<platform::WritableFile> file)
      : path_(std::move(path)), file_(std::move(file)) {}
  Status<std::string> flush();
  std::filesystem::path path_;
  std::unique_ptr<platform::WritableFile> file_;
  bool finished_ = false;
  std::vector<std::uint8_t> buffer_;
};

// Whether a live FileSink (of any process) holds `path`.
bool file_is_owned(const std::filesystem::path& path);

class MemorySink final : public ByteSink {
 public:
  Status<std::string> write(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return {};
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The CRC of RFC 3533 (polynomial 0x04C11DB7, no reflection, initial 0).
std::uint32_t ogg_crc(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

class OggPacketWriter {
 public:
  enum class Ending { Normal, EndOfPage, EndOfStream };

  OggPacketWriter(std::uint32_t serial, std::unique_ptr<ByteSink> sink);

  // Appends one packet; the error text names what failed.
  Status<std::string> write_packet(std::span<const std::uint8_t> packet, std::uint64_t granule,
                                   Ending ending);

  ByteSink& sink() { return *sink_; }
  std::uint32_t pages_written() const { return sequence_; }
  std::uint64_t bytes_written() const { return bytes_written_; }
  // The last failure was the sink's (its text is then the I/O error's alone).
  bool sink_failed() const { return sink_failed_; }

 private:
  Status<std::string> flush_page(bool end_of_stream);

  std::uint32_t serial_;
  std::unique_ptr<ByteSink> sink_;
  std::uint32_t sequence_ = 0;
  std::uint64_t bytes_written_ = 0;
  bool ended_ = false;
  bool sink_failed_ = false;
  // The page being filled.
  std::vector<std::uint8_t> lacing_;
  std::vector<std::uint8_t> body_;
  std::int64_t granule_ = -1;       // -1: no packet ends on this page yet
  bool continued_ = false;          // the page starts inside a packet
  std::vector<std::uint8_t> page_;  // scratch for the assembled page
};

}  // namespace quorvel::audio
