// The engine worker: every 20 ms mix the sources, meter the block and append it
// to the pending samples; every 10 s write them as a chunk and rewrite the
// session file; every 50 ticks look at the default input device; stop at the
// maximum length. Takes only the engine's inner locks, one at a time.
#include <fmt/format.h>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/engine.h"
#include "audio/session_file.h"
#include "base/log.h"

namespace quorvel::audio {
namespace {
std::string debug_optional(const std::optional<std::string>& v) {
  return v ? fmt::format("Some({})", Json(*v).dump(-1, ' ', false, Json::error_handler_t::replace)) : "None";
}
}  // namespace

void engine_worker_loop(WorkerContext ctx) {
  auto log = log::logger("quorvel_lib::audio::engine");
  MonoTime last_chunk = ctx.clock->now();
  std::optional<std::string> baseline = ctx.backend->default_input_device_name();
  std::uint32_t tick = 0;
  bool chunk_write_failing = false;
  for (;;) {
    ctx.sleeper->sleep_for(ENGINE_TICK_MS, *ctx.running);
    if (!ctx.running->load()) break;  // stopped while asleep: the stopper mixes what is left

    {
      std::shared_lock lock(ctx.state->lock);
      if (ctx.state->state.started_at) {
        const std::uint32_t active = elapsed_seconds(ctx.state->state, ctx.clock->now());
        if (active >= MAX_RECORDING_SECONDS) {
          log->warn("Auto-stopping drain: duration {}s >= limit {}s", active, MAX_RECORDING_SECONDS);
          ctx.warnings->push(MAX_LENGTH_WARNING);
          ctx.reached_cap->store(true);
          ctx.running->store(false);
          return;
        }
      }
    }

    std::vector<float> block;
    {
      std::lock_guard lock(ctx.mixer->lock);
      block = mix_sources(ctx.mixer->mixer);
    }
    if (!block.empty()) {
      const AudioLevel reading = measure_block(block);
      {
        std::unique_lock lock(ctx.level->lock);
        ctx.level->level = reading;
      }
      std::unique_lock lock(ctx.pending->lock);
      ctx.pending->samples.insert(ctx.pending->samples.end(), block.begin(), block.end());
    }

    ++tick;
    if (tick % DEVICE_CHECK_TICKS == 0) {
      auto name = ctx.backend->default_input_device_name();
      if (name && (!baseline || *name != *baseline)) {
        log->info("Default input device changed: {} -> {}", debug_optional(baseline), debug_optional(name));
        baseline = name;
        if (ctx.request_microphone_restart) ctx.request_microphone_restart();
      }
    }

    const MonoTime now = ctx.clock->now();
    if (now - last_chunk >= AUTO_CHUNK_SECONDS) {
      std::optional<std::string> session_id, project_id;
      std::uint32_t duration = 0;
      {
        std::shared_lock lock(ctx.state->lock);
        session_id = ctx.state->state.session_id;
        project_id = ctx.state->state.project_id;
        duration = elapsed_seconds(ctx.state->state, now);
      }
      if (session_id) {
        auto written = ctx.chunks->write_pending(*ctx.pending, ctx.storage_dir, *session_id, *ctx.clock);
        if (!written) {
          log->warn("Auto-chunk write failed: {}", written.error());
          // Once per run of failures: the page says the audio is not on disk.
          if (!chunk_write_failing)
            ctx.warnings->push(fmt::format(fmt::runtime(CHUNK_WRITE_FAILED_WARNING), written.error()));
          chunk_write_failing = true;
        } else if (written->samples > 0) {
          chunk_write_failing = false;
          log->debug("Auto-chunked {} samples to {}", written->samples,
                     to_utf8_lossy(written->path.native()));
          if (auto st = write_session_file(ctx.storage_dir, *session_id, project_id, duration,
                                           ctx.clock->unix_seconds());
              !st) {
            log->warn("Session metadata update failed: {}", st.error().display());
          }
        }
      }
      last_chunk = now;
    }
    if (!ctx.running->load()) break;
  }
}

}  // namespace quorvel::audio
