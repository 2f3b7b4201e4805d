// bench_encode [minutes=60]: N minutes of 10-second chunk files (48 kHz stereo)
// turned into the recording's Ogg file, against (a) libopus alone encoding the
// same decimated samples from memory (the floor) and (b) opusenc on the
// equivalent 16 kHz mono WAV at 24 kbit/s (ours and the floor: best of three
// runs). Also peak memory after a 1-minute and an N-minute run, which should
// not differ.
#include <opus/opus.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "audio/chunk_encoding.h"
#include "audio/chunk_files.h"
#include "audio/decimator.h"
#include "audio/opus_encoder.h"

namespace fs = std::filesystem;
using namespace quorvel::audio;

namespace {

// Ten seconds at 48 kHz. Each frame holds two floats, so one chunk file is 480000 × 2 × 4 =
// 3,840,000 bytes.
constexpr std::size_t CHUNK_FRAMES = 48000 * 10;

double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// CPU time of the whole process, all threads included, so encoder worker threads are counted too.
double cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
// Reads the VmHWM (peak resident set) line of /proc/self/status, which is in kB. Returns -1 when
// the line is missing.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}
// Writing "5" to clear_refs resets the kernel's peak-RSS mark, so the next VmHWM read covers only
// what follows.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A speech-like test signal: two tones with a slow tremolo, different per channel.
void fill_chunk(std::vector<float>& buf, std::size_t chunk_index) {
  buf.resize(CHUNK_FRAMES * 2);
  for (std::size_t i = 0; i < CHUNK_FRAMES; ++i) {
    // Time runs from the global frame index, so consecutive chunk files join without a phase jump.
    const double t = double(chunk_index * CHUNK_FRAMES + i) / 48000.0;
    // The envelope swings between 0.2 and 1.0 at 0.7 Hz. Left peaks at 0.3 and right at 0.2.
    const double env = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * t);
    buf[2 * i] = float(0.3 * env * std::sin(2 * std::numbers::pi * 220 * t));
    buf[2 * i + 1] = float(0.2 * env * std::sin(2 * std::numbers::pi * 330 * t));
  }
}

// Six 10-second chunks per minute: 60 minutes give 360 files, about 1.38 GB of raw interleaved
// floats on disk.
std::vector<fs::path> make_chunks(const fs::path& dir, std::size_t minutes) {
  std::vector<fs::path> paths;
  std::vector<float> buf;
  for (std::size_t c = 0; c < minutes * 6; ++c) {
    fill_chunk(buf, c);
    paths.push_back(dir / chunk_file_name("bench", std::int64_t(c)));
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(buf.data()), std::streamsize(buf.size() * 4));
  }
  return paths;
}

struct Run {
  double wall = 0, cpu = 0;
  std::size_t bytes = 0;
  long peak_kib = 0;
};

// What stop does: chunk files in, the Ogg file written out as it grows.
Run encode_ours(const std::vector<fs::path>& chunks, const fs::path& out) {
  // The peak mark is reset first so `peak_kib` reflects this run only.
  reset_peak_rss();
  Run r;
  const double w0 = now_s(), c0 = cpu_s();
  auto sink = FileSink::create(out);
  if (!sink) {
    std::fprintf(stderr, "cannot create %s\n", out.c_str());
    std::exit(1);
  }
  // 16 kHz mono, the same rate and channel count as the floor encoder and the WAV given to
  // opusenc.
  OpusOggEncoder enc(16000, 1, std::move(sink).value());
  auto stats = encode_chunk_files(chunks, {}, enc);
  auto size = enc.finish_to_sink();
  // Timing ends after finish_to_sink, so the final flush of the Ogg file is included.
  r.wall = now_s() - w0;
  r.cpu = cpu_s() - c0;
  // Any failure ends the whole process, since a partial run would make the ratios meaningless.
  if (!stats || !size) {
    std::fprintf(stderr, "encoding failed\n");
    std::exit(1);
  }
  r.bytes = *size;
  r.peak_kib = peak_rss_kib();
  // The output is deleted so the next run of the same name starts from an empty file.
  fs::remove(out);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // strtoul gives 0 for a non-numeric argument, which produces no chunk files.
  const std::size_t minutes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
  const fs::path dir = fs::temp_directory_path() / ("quorvel-bench-encode-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::printf("bench_encode: %zu minute(s) of chunk files in %s\n", minutes, dir.c_str());
  auto chunks = make_chunks(dir, minutes);

  // Peak memory: a 1-minute run, then the full run.
  std::vector<fs::path> first_minute(chunks.begin(),
                                     chunks.begin() + std::min<std::size_t>(6, chunks.size()));
  // Takes the first six chunks, or fewer when the run is shorter than a minute.
  const Run short_run = encode_ours(first_minute, dir / "short.ogg");
  // The machine may be shared: each side is timed three times, the best kept.
  Run ours = encode_ours(chunks, dir / "ours.ogg");
  // The run with the least CPU time is kept as the timing. The peak memory kept is the largest of
  // all three runs, so a fast run cannot hide a higher peak.
  for (int i = 1; i < 3; ++i) {
    Run again = encode_ours(chunks, dir / "ours.ogg");
    if (again.cpu < ours.cpu) {
      again.peak_kib = std::max(again.peak_kib, ours.peak_kib);
      ours = again;
    } else {
      ours.peak_kib = std::max(again.peak_kib, ours.peak_kib);
    }
  }

  // (a) The floor: libopus alone over the same decimated samples, in memory.
  std::vector<float> mono;
  {
    // One carry is shared by every chunk so the decimator filters across chunk boundaries as one
    // stream. The samples are regenerated in memory, so the floor reads no files.
    DecimatorCarry carry;
    std::vector<float> buf;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      fill_chunk(buf, c);
      decimate_48k_stereo_to_16k_mono(carry, buf, mono);
    }
  }
  // Large start values so the first round always replaces them in the min below.
  double floor_wall = 1e30, floor_cpu = 1e30;
  for (int round = 0; round < 3; ++round) {
    int err = 0;
    // A fresh encoder each round, so every round encodes from the same initial state.
    OpusEncoder* enc = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &err);
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(24000));
    std::vector<unsigned char> out(4000);
    std::size_t total = 0;
    const double w0 = now_s(), c0 = cpu_s();
    // 320 samples are 20 ms at 16 kHz. A tail shorter than that is not encoded: 1000 samples give
    // 3 frames and leave 40.
    for (std::size_t pos = 0; pos + 320 <= mono.size(); pos += 320)
      total += std::size_t(opus_encode_float(enc, mono.data() + pos, 320, out.data(), 4000));
    floor_wall = std::min(floor_wall, now_s() - w0);
    floor_cpu = std::min(floor_cpu, cpu_s() - c0);
    opus_encoder_destroy(enc);
    // Only the first round's packet total is printed.
    if (round == 0) std::printf("floor: %zu bytes of Opus packets\n", total);
  }

  // (b) opusenc on the equivalent 16 kHz mono WAV (16-bit PCM).
  const fs::path wav = dir / "input.wav", opus_out = dir / "out.opus";
  {
    std::ofstream f(wav, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // Two bytes per 16-bit sample: 60 minutes of 16 kHz mono are about 57.6 million samples, or
    // 115.2 MB of data.
    const std::uint32_t data_bytes = std::uint32_t(mono.size() * 2);
    f.write("RIFF", 4);
    // The header is 44 bytes, and the RIFF size counts everything after its first 8. That is the
    // 36 remaining header bytes plus the data. The fmt fields are PCM, 1 channel, 16000 Hz, 32000
    // bytes per second, 2-byte blocks and 16 bits.
    u32(36 + data_bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data_bytes);
    std::vector<std::int16_t> pcm(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
      pcm[i] = std::int16_t(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
    f.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
  }
  // A -1 left here means opusenc did not run to a clean exit, and the report says it is not
  // available.
  double opusenc_wall = -1, opusenc_cpu = -1;
  {
    // The wall time includes fork and exec of the child.
    const double w0 = now_s();
    pid_t pid = ::fork();
    // In the child, _exit leaves without running destructors or atexit handlers copied from the
    // parent. Exit code 127 marks an exec that failed.
    if (pid == 0) {
      ::execlp("opusenc", "opusenc", "--quiet", "--bitrate", "24", wav.c_str(), opus_out.c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      opusenc_wall = now_s() - w0;
      opusenc_cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                    double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    }
  }

  std::printf("ours:    %.3f s wall, %.3f s cpu, %zu bytes\n", ours.wall, ours.cpu, ours.bytes);
  std::printf("floor:   %.3f s wall, %.3f s cpu\n", floor_wall, floor_cpu);
  // A value of 1.10 means our encode used 10% more CPU than libopus alone, within the goal.
  std::printf("ratio to floor (cpu):   %.3f  (goal <= 1.15)\n", ours.cpu / floor_cpu);
  std::printf("ratio to floor (wall):  %.3f\n", ours.wall / floor_wall);
  if (opusenc_cpu >= 0) {
    std::printf("opusenc: %.3f s wall, %.3f s cpu\n", opusenc_wall, opusenc_cpu);
    std::printf("ratio to opusenc (wall): %.3f  (goal < 1)\n", ours.wall / opusenc_wall);
  } else {
    std::printf("opusenc: not available\n");
  }
  std::printf("peak RSS: %ld KiB after 1 minute, %ld KiB after %zu minutes\n", short_run.peak_kib,
              ours.peak_kib, minutes);
  fs::remove_all(dir);
  return 0;
}
