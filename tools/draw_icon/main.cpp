// draw_icon: renders the application icon (a blue square shading from lighter
// top left to darker bottom right, with a white dial: ring, eight spokes and a
// central dot) and writes the icon files of config/icons/.
//
// Usage: draw_icon <output folder>. Run by hand when the artwork changes; the
// files it writes are committed, and the build reads config/icons/32x32.png.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Coverage (0..1) of the dial's white parts at a point, in units of the icon's side.
bool in_dial(double x, double y) {
  // Shifts to a frame centred on the icon, so r is the distance from the middle as a fraction of
  // the side. The ring, the dot and the spokes are tested in that order, and the first hit returns
  // true.
  const double dx = x - 0.5;
  const double dy = y - 0.5;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r >= 0.31 && r <= 0.37) return true;  // ring
  if (r <= 0.07) return true;               // central dot
  if (r >= 0.16 && r <= 0.25) {             // eight short spokes
    // The angle is rounded to the nearest multiple of 45 degrees, and across is the point's
    // perpendicular distance from that spoke's axis. For example, at r = 0.2 and 10 degrees the
    // nearest spoke is at 0 and across is about 0.035, which is over 0.025, so there is no hit.
    const double angle = std::atan2(dy, dx);
    const double step = M_PI / 4.0;
    const double nearest = std::round(angle / step) * step;
    const double across = r * std::fabs(std::sin(angle - nearest));
    if (across <= 0.025) return true;
  }
  return false;
}

Bytes render(int size) {
  Bytes rgba(static_cast<std::size_t>(size) * size * 4);
  const int ss = 4;  // supersampling per axis
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // t runs from 0 at the top-left pixel to 1 at the bottom-right one. For size 32, pixel (31,
      // 31) gives 62 / 62 = 1.
      const double t = (px + py) / (2.0 * (size - 1));
      // Each channel moves linearly from the top-left colour to the bottom-right colour as t
      // grows.
      const double base[3] = {0x5c + (0x17 - 0x5c) * t, 0xae + (0x4a - 0xae) * t, 0xf6 + (0xb2 - 0xf6) * t};
      int hits = 0;
      // A 4 by 4 grid of sample points sits at the centres of the sub-cells. The share of hits
      // blends the base colour toward white, so 8 hits out of 16 give halfway.
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx)
          if (in_dial((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)) ++hits;
      const double white = static_cast<double>(hits) / (ss * ss);
      // Pixels are stored row by row, with 4 bytes each in R, G, B, A order.
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>(std::lround(base[c] * (1 - white) + 255.0 * white));
      p[3] = 255;
    }
  }
  return rgba;
}

void put_be32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_le16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_le32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length field counts only the data, while the CRC covers the type and the data together. That
// is why the body is assembled first.
void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes png(int size) {
  const Bytes rgba = render(size);
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    // Each scanline needs a leading filter-type byte, and 0 leaves the row bytes unchanged.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + static_cast<long>(y) * size * 4,
               rgba.begin() + static_cast<long>(y + 1) * size * 4);
  }
  // compressBound gives the worst-case size. compress2 then sets packed_len to the actual length,
  // and resize trims the buffer to it.
  uLongf packed_len = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_len);
  compress2(packed.data(), &packed_len, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_len);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put_be32(ihdr, static_cast<std::uint32_t>(size));
  put_be32(ihdr, static_cast<std::uint32_t>(size));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

// The 6-byte header holds reserved 0, type 1 and the image count. It is followed by one 16-byte
// entry per image, then the PNGs in the same order. With six sizes the first image starts at 6 +
// 96 = 102.
Bytes ico(const std::vector<int>& sizes) {
  Bytes out;
  put_le16(out, 0);
  put_le16(out, 1);
  put_le16(out, static_cast<std::uint16_t>(sizes.size()));
  std::vector<Bytes> images;
  for (int s : sizes) images.push_back(png(s));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Width and height get one byte each, so 256 is written as 0.
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(0);
    out.push_back(0);
    // Colour planes are 1 and bits per pixel are 32.
    put_le16(out, 1);
    put_le16(out, 32);
    put_le32(out, static_cast<std::uint32_t>(images[i].size()));
    put_le32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

// Each entry is a 4-character type, a big-endian length that includes its own 8 header bytes, and
// then a PNG. The file header's length likewise includes its 8 bytes.
Bytes icns() {
  const std::pair<const char*, int> entries[] = {{"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
  Bytes body;
  for (const auto& [type, size] : entries) {
    const Bytes img = png(size);
    body.insert(body.end(), type, type + 4);
    put_be32(body, static_cast<std::uint32_t>(img.size() + 8));
    body.insert(body.end(), img.begin(), img.end());
  }
  Bytes out = {'i', 'c', 'n', 's'};
  put_be32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool write(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // The stream converts to false if the file could not be opened or the write failed.
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icon <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Because && short-circuits, the first failed write skips every later file. Each png call
  // renders its image from scratch.
  bool ok = write(dir + "/32x32.png", png(32)) && write(dir + "/64x64.png", png(64)) &&
            write(dir + "/128x128.png", png(128)) && write(dir + "/128x128@2x.png", png(256)) &&
            write(dir + "/icon.png", png(512)) && write(dir + "/icon.ico", ico({16, 24, 32, 48, 64, 256})) &&
            write(dir + "/icon.icns", icns());
  if (!ok) {
    std::fprintf(stderr, "draw_icon: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
