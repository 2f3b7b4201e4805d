/*
 * Builds Ogg pages for one logical stream and passes them to a byte sink. It also provides a
 * buffered file sink that creates, locks and syncs its own file. write_packet cuts each packet
 * into lacing values and appends them, with the packet bytes, to the page being filled. flush_page
 * then serializes that page with header and checksum, resets the page fields and writes the page
 * out. Those fields carry over between calls, so packets must arrive in stream order, and nothing
 * is accepted after a page flushed as end of stream.
 */
#include "audio/ogg_writer.h"

#include <array>

#include "audio/durable_file.h"
#include "platform/file_system.h"

namespace quorvel::audio {
namespace {

// Entry i is byte i moved to the top of the word and put through eight MSB-first rounds of the
// polynomial, all computed at compile time.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
    table[i] = r;
  }
  return table;
}
constexpr auto CRC_TABLE = make_crc_table();
constexpr std::size_t MAX_LACING = 255;

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::uint32_t ogg_crc(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // The top byte of the running crc, XORed with the input byte, picks the table entry for each
  // step.
  for (std::uint8_t b : bytes) crc = (crc << 8) ^ CRC_TABLE[((crc >> 24) & 0xFF) ^ b];
  return crc;
}

OggPacketWriter::OggPacketWriter(std::uint32_t serial, std::unique_ptr<ByteSink> sink)
    : serial_(serial), sink_(std::move(sink)) {}

Status<std::string> OggPacketWriter::write_packet(std::span<const std::uint8_t> packet, std::uint64_t granule,
                                                  Ending ending) {
  if (ended_) return Err(std::string("stream already ended"));
  std::size_t offset = 0;
  std::size_t remaining = packet.size();
  for (;;) {
    // One lacing value: 255 while more follows, else the rest (0..254).
    const std::size_t take = remaining >= 255 ? 255 : remaining;
    const bool last = take < 255;
    lacing_.push_back(static_cast<std::uint8_t>(take));
    body_.insert(body_.end(), packet.begin() + static_cast<std::ptrdiff_t>(offset),
                 packet.begin() + static_cast<std::ptrdiff_t>(offset + take));
    offset += take;
    remaining -= take;
    if (last) {
      granule_ = static_cast<std::int64_t>(granule);
      if (ending != Ending::Normal) return flush_page(ending == Ending::EndOfStream);
      // A table that fills exactly as a packet ends is sent at once, so the next packet starts a
      // fresh page that is not flagged as continued.
      if (lacing_.size() == MAX_LACING) return flush_page(false);
      return {};
    }
    if (lacing_.size() == MAX_LACING) {
      if (auto st = flush_page(false); !st) return st;
      // This is set after flush_page has cleared the flag, so it marks the following page, not the
      // one just written.
      continued_ = true;  // the packet goes on on the next page
    }
  }
}

Status<std::string> OggPacketWriter::flush_page(bool end_of_stream) {
  std::uint8_t flags = 0;
  if (continued_) flags |= 0x01;
  if (sequence_ == 0) flags |= 0x02;
  if (end_of_stream) flags |= 0x04;
  // Allocates room for the whole page once; resize(0) keeps that capacity for the push_backs
  // below.
  page_.assign(27 + lacing_.size() + body_.size(), 0);
  page_.resize(0);
  for (char c : {'O', 'g', 'g', 'S'}) page_.push_back(static_cast<std::uint8_t>(c));
  page_.push_back(0);  // version
  page_.push_back(flags);
  put_le(page_, static_cast<std::uint64_t>(granule_), 8);
  put_le(page_, serial_, 4);
  put_le(page_, sequence_, 4);
  put_le(page_, 0, 4);  // checksum, filled below
  page_.push_back(static_cast<std::uint8_t>(lacing_.size()));
  page_.insert(page_.end(), lacing_.begin(), lacing_.end());
  page_.insert(page_.end(), body_.begin(), body_.end());
  // The checksum covers the page with its own four bytes still zero. It is then stored
  // little-endian at offset 22, after magic, version, flags, granule, serial and sequence.
  const std::uint32_t crc = ogg_crc(page_);
  for (int i = 0; i < 4; ++i) page_[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));

  ++sequence_;
  lacing_.clear();
  body_.clear();
  granule_ = -1;
  continued_ = false;
  if (end_of_stream) ended_ = true;
  bytes_written_ += page_.size();
  auto written = sink_->write(page_);
  if (!written) sink_failed_ = true;
  return written;
}

Result<std::unique_ptr<FileSink>, std::string> FileSink::create(const std::filesystem::path& path) {
  // The lock tells the start-up sweep that a live operation owns the file.
  auto file = platform::posix_file_system().create_new(path, {.lock = true});
  if (!file) return Err(os_error_text(file.error()));
  return std::unique_ptr<FileSink>(new FileSink(path, std::move(file).value()));
}

FileSink::~FileSink() {
  // The unfinished file is removed while file_ still holds its lock; only then is the lock
  // released.
  if (!finished_) (void)platform::posix_file_system().remove(path_);
  file_.reset();  // lets go of the lock
}

bool file_is_owned(const std::filesystem::path& path) {
  return platform::posix_file_system().is_locked(path);
}

Status<std::string> FileSink::write(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // Pages collect in memory until 65536 bytes are pending, then go to the file in one append.
  if (buffer_.size() >= (1u << 16)) return flush();
  return {};
}

Status<std::string> FileSink::flush() {
  if (auto ec = file_->append({reinterpret_cast<const char*>(buffer_.data()), buffer_.size()})) {
    return Err(os_error_text(ec));
  }
  // The buffer is cleared only after a successful append, so a failed flush keeps its bytes.
  buffer_.clear();
  return {};
}

Status<std::string> FileSink::finish() {
  if (auto st = flush(); !st) return st;
  if (auto ec = file_->sync()) return Err(os_error_text(ec));
  // The file stays open, and locked, until the sink is dropped (after the
  // caller gave the file its final name).
  finished_ = true;
  return {};
}

}  // namespace quorvel::audio
