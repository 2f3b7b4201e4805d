// Test helper: reads an Ogg file with libogg (which checks every page's CRC)
// and decodes its Opus packets back with libopus.
#pragma once

#include <ogg/ogg.h>
#include <opus/opus.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvel::audio::testing_ogg {

// Header facts of one page as read: flags is the Ogg header-type byte, segments is the page's
// lacing count, and packets_ended counts packets that close on this page.
struct Page {
  int flags = 0;
  std::int64_t granule = 0;
  std::uint32_t serial = 0;
  long sequence = 0;
  int segments = 0;
  int packets_ended = 0;  // lacing values below 255
};
// One packet as libogg reassembled it, copied out of libogg's buffers into its own vector so it
// outlives the sync and stream states.
struct Packet {
  std::vector<std::uint8_t> data;
  std::int64_t granule = 0;
  bool eos = false;
};
struct OggFile {
  std::vector<Page> pages;
  std::vector<Packet> packets;
  std::size_t bytes_skipped = 0;  // bytes libogg could not take as valid pages
};

// The whole input goes into libogg's sync buffer at once, so pageout returns 0 only after the last
// complete page; a trailing partial page is never listed.
inline OggFile read_ogg(const std::vector<std::uint8_t>& bytes) {
  OggFile out;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buf = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::memcpy(buf, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  ogg_stream_state stream;
  bool stream_ready = false;
  ogg_page page;
  for (;;) {
    int r = ogg_sync_pageout(&sync, &page);
    if (r == 0) break;
    // A negative return means libogg skipped data to find the next page boundary; each such return
    // adds one to bytes_skipped.
    if (r < 0) {
      ++out.bytes_skipped;
      continue;
    }
    Page p;
    p.flags = page.header[5];
    p.granule = ogg_page_granulepos(&page);
    p.serial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
    p.sequence = ogg_page_pageno(&page);
    p.segments = page.header[26];
    // A lacing value below 255 ends a packet, while a 255 means the packet runs on into the next
    // segment or page.
    for (int i = 0; i < p.segments; ++i) p.packets_ended += page.header[27 + i] < 255 ? 1 : 0;
    out.pages.push_back(p);
    // Only the first page's serial number sets up the stream state, so packets are taken from that
    // logical stream alone; libogg refuses pages with another serial.
    if (!stream_ready) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      stream_ready = true;
    }
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1) {
      out.packets.push_back({std::vector<std::uint8_t>(packet.packet, packet.packet + packet.bytes),
                             packet.granulepos, packet.e_o_s != 0});
    }
  }
  if (stream_ready) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return out;
}

// Decodes the audio packets (after the two headers) to 16 kHz mono floats.
inline std::vector<float> decode_mono16k(const OggFile& file) {
  int err = 0;
  OpusDecoder* dec = opus_decoder_create(16000, 1, &err);
  std::vector<float> pcm;
  std::vector<float> frame(5760);
  // In Ogg Opus, packets 0 and 1 are the OpusHead and OpusTags headers, which the decoder must not
  // see.
  for (std::size_t i = 2; i < file.packets.size(); ++i) {
    const auto& p = file.packets[i];
    int n =
        opus_decode_float(dec, p.data.data(), static_cast<opus_int32>(p.data.size()), frame.data(), 5760, 0);
    // Negative returns (decode errors) and empty results add nothing, so a bad packet shortens the
    // output instead of ending the loop.
    if (n > 0) pcm.insert(pcm.end(), frame.begin(), frame.begin() + n);
  }
  opus_decoder_destroy(dec);
  return pcm;
}

}  // namespace quorvel::audio::testing_ogg
