// The upload processor: the one background task that drains the queue, and
// the handling of one entry (token, file, meeting, validation, storage,
// outcome). Database work runs on the blocking pool through run_blocking; the
// statistics read and the file's metadata check run on the processor's task.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/log.h"
#include "platform/app.h"
#include "upload/header_values.h"
#include "upload/queue.h"
#include "upload/run_blocking.h"
#include "upload/upload_error.h"

namespace quorvel::upload {
namespace {

// All processor messages go to the queue's logger category, so queue and processor lines read as
// one stream.
log::Logger logger() { return log::logger("quorvel_lib::upload::queue"); }

// This text goes only into the progress event; mark_cancelled takes just the id, so the stored
// entry carries no message.
constexpr const char* kMeetingDeleted = "Meeting was deleted \xE2\x80\x94 upload cancelled";

// Whether the file can be opened for reading as a regular file; the error is
// FileNotFound "{path}: {system error}".
Status<UploadError> check_readable(const std::string& path) {
  // Every failure, including the directory case, becomes a FileNotFound error with the path and
  // the system's text for that error number, which classify_upload_error treats as permanent.
  auto fail = [&](int code) {
    return Err(UploadError::file_not_found(path + ": " +
                                           os_error_text(std::error_code(code, std::system_category()))));
  };
  // Opening, rather than only reading metadata, also checks the read permission. O_CLOEXEC keeps
  // the descriptor out of any child process started meanwhile.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat st {};
  int rc = ::fstat(fd, &st);
  // errno is saved before close(), because close() may overwrite it and the fstat error would then
  // be lost.
  int saved = errno;
  ::close(fd);
  if (rc != 0) return fail(saved);
  // A read-only open of a directory succeeds on POSIX, so a directory is caught here and reported
  // with the EISDIR text.
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  return {};
}

}  // namespace

// The status read and the write run in one closure on the blocking pool, with nothing awaited
// between them. A failed status read does not stop the write; only a status that reads Cancelled
// does.
UploadQueue::Write UploadQueue::write_outcome(const UploadEntry& entry,
                                              const std::function<DbStatus(store::UploadEntries&)>& write,
                                              UploadError* error) {
  // The closure must return DbResult<int>, so the two outcomes travel as ints and are compared
  // back on this task.
  enum Mark { kDone, kCancelled };
  auto database = db;
  auto r = run_blocking(runtime(), [database, &entry, &write]() -> DbResult<int> {
    auto status = database->upload_entries().entry_status(entry.id);
    if (status && *status == UploadStatus::Cancelled) return static_cast<int>(kCancelled);
    auto written = write(database->upload_entries());
    if (!written) return Err(std::move(written).error());
    return static_cast<int>(kDone);
  });
  // `error` is optional. Callers that pass none only compare against Cancelled, so for them a
  // failed write counts like Done.
  if (!r) {
    if (error) *error = r.error();
    return Write::Failed;
  }
  if (*r == kCancelled) {
    logger()->info("Upload {} was cancelled while it was handled; its outcome is not recorded", entry.id);
    return Write::Cancelled;
  }
  return Write::Done;
}

bool UploadQueue::request_auth_token(const std::string& user_id) {
  // Subscribing before the emit means a token that arrives between the emit and the wait still
  // ends the wait. The check after the emit covers a token stored before subscribing.
  TokenNotify::Ticket ticket = token_notify_.subscribe();
  (void)app_.shell().emit(kAuthRequiredEvent, Json(user_id));
  if (auth_token_for(user_id)) return true;
  // Any token update ends the wait, even one for another user, because the update wakes every
  // waiter. False only at the limit or on stop.
  return token_notify_.wait(ticket, timing_.auth_wait, *waits_);
}

void UploadQueue::ask_for_token(const UploadEntry& entry) {
  // This blocks the processor task for up to auth_wait, so no other entry is handled meanwhile.
  // Only an unanswered request, outside a stop, defers the entry.
  if (request_auth_token(entry.user_id) || stopping()) return;
  // Nobody answered: let the other users' entries go first.
  auto database = db;
  const auto delay = timing_.auth_defer;
  (void)run_blocking(runtime(), [database, id = entry.id, delay] {
    // The result of the deferral is ignored; if it fails, the entry stays due at once.
    return database->upload_entries().defer_entry(id, delay);
  });
}

void UploadQueue::sync_failed(const UploadEntry& entry, const std::string& token, const char* context) {
  auto synced = backend_.update_meeting_sync(token, entry.meeting_id, "failed");
  // A failed backend update is only logged, and only when a context is given; the entry's recorded
  // outcome stays as already written.
  if (!synced && context) {
    logger()->error("upload queue: failed to update_meeting_sync=failed ({}): {}", context,
                    synced.error().display());
  }
}

void UploadQueue::process_entry(const UploadEntry& entry) {
  auto log = logger();
  const std::string& id = entry.id;

  // 1. Mark it uploading.
  UploadError error;
  // If the entry was cancelled after it was taken, nothing is written and no event goes out. A
  // failed write schedules a retry and stops this handling before any request is made.
  switch (write_outcome(
      entry,
      [&](store::UploadEntries& d) {
        return d.set_entry_status(id, UploadStatus::Uploading, std::nullopt, std::nullopt);
      },
      &error)) {
    case Write::Cancelled:
      return;
    case Write::Failed: {
      log->error("Failed to mark entry {} as uploading: {}", id, error.display());
      auto database = db;
      (void)run_blocking(runtime(), [database, id] {
        return database->upload_entries().schedule_retry(id, "could not mark entry as uploading",
                                                         ErrorCategory::Retriable);
      });
      return;
    }
    case Write::Done:
      break;
  }
  // 2.
  emit_progress(entry, UploadStatus::Uploading, std::nullopt);

  // 3. The user's access token, copied once for every request of this handling.
  auto stored = auth_token_for(entry.user_id);
  // A token that no request could carry counts as missing, so the page is asked for a new one
  // instead of every request failing.
  if (stored && !usable_auth_token(*stored)) stored.reset();  // no request could carry it: ask again
  if (!stored) {
    log->warn("No auth token for user {}, requesting from frontend", entry.user_id);
    // Only a cancel ends this path early. A failed write still emits Pending and asks for the
    // token.
    if (write_outcome(entry, [&](store::UploadEntries& d) {
          return d.set_entry_status(id, UploadStatus::Pending, std::string("Auth token not available"),
                                    ErrorCategory::AuthExpired);
        }) == Write::Cancelled) {
      return;
    }
    emit_progress(entry, UploadStatus::Pending, std::string("Auth token required"));
    ask_for_token(entry);
    return;
  }
  // The exact token is kept so that invalidate_auth_token later removes only this one, not a newer
  // one the page has sent meanwhile.
  const std::string token = *stored;

  // Refused token at the lookup or the validation: back to pending, ask again.
  auto token_refused = [&](const char* message) {
    if (write_outcome(entry, [&](store::UploadEntries& d) {
          return d.set_entry_status(id, UploadStatus::Pending, std::string(message),
                                    ErrorCategory::AuthExpired);
        }) == Write::Cancelled) {
      return;
    }
    invalidate_auth_token(entry.user_id, token);
    ask_for_token(entry);
  };

  // 4. The file.
  if (!audio_file_exists(entry.file_path)) {
    log->error("File no longer exists: {}", entry.file_path);
    auto w = write_outcome(
        entry,
        [&](store::UploadEntries& d) { return d.mark_failed(id, "Audio file no longer exists on disk"); },
        &error);
    if (w == Write::Cancelled) return;
    if (w == Write::Failed)
      log->error("upload queue: failed to mark_failed (file missing): {}", error.display());
    emit_progress(entry, UploadStatus::Failed, std::string("File missing"));
    sync_failed(entry, token, "file missing");
    return;
  }

  // 5. The meeting.
  auto exists = backend_.meeting_exists(token, entry.meeting_id);
  // After each backend call, a stop returns before writing anything, as if the process had ended
  // there.
  if (stopping()) return;
  if (exists && !*exists) {
    log->info("Cancelling upload {}: meeting {} no longer exists", id, entry.meeting_id);
    auto w = write_outcome(
        entry, [&](store::UploadEntries& d) { return d.mark_cancelled(id); }, &error);
    if (w == Write::Cancelled) return;
    if (w == Write::Failed) log->error("upload queue: failed to cancel orphaned entry: {}", error.display());
    emit_progress(entry, UploadStatus::Cancelled, std::string(kMeetingDeleted));
    return;
  }
  if (!exists) {
    if (exists.error().kind() == UploadError::Kind::AuthExpired) {
      token_refused("Auth expired during meeting lookup");
      return;
    }
    log->warn("Meeting existence check failed, proceeding: {}", exists.error().display());
  }

  // 6. May it be uploaded?
  auto allowed = backend_.validate_upload(token, entry.file_size_bytes, entry.project_id);
  if (stopping()) return;
  if (allowed && !*allowed) {
    auto w = write_outcome(
        entry,
        [&](store::UploadEntries& d) { return d.mark_failed(id, "Upload validation rejected by server"); },
        &error);
    if (w == Write::Cancelled) return;
    if (w == Write::Failed)
      log->error("upload queue: failed to mark_failed (validation rejected): {}", error.display());
    emit_progress(entry, UploadStatus::Failed, std::string("Validation rejected"));
    sync_failed(entry, token, "validation");
    return;
  }
  if (!allowed) {
    if (allowed.error().kind() == UploadError::Kind::AuthExpired) {
      token_refused("Auth expired during validation");
      return;
    }
    log->warn("Validation call failed, proceeding: {}", allowed.error().display());
  }

  // 7. Already in storage (an earlier run sent it but did not record it)?
  auto stored_object = backend_.object_exists(token, entry.file_name);
  if (stopping()) return;
  if (stored_object && *stored_object) {
    succeed(entry, token);
    return;
  }

  // 8. The file must be readable; it is then streamed from disk.
  auto readable = run_blocking(runtime(), [path = entry.file_path] { return check_readable(path); });
  if (!readable) {
    handle_upload_failure(entry, token, readable.error());
    return;
  }

  // 9. Upload.
  auto uploaded = backend_.upload_object(token, entry.file_name, entry.mime_type, entry.file_path);
  if (stopping()) return;
  if (!uploaded) {
    handle_upload_failure(entry, token, uploaded.error());
    return;
  }
  succeed(entry, token);
}

void UploadQueue::succeed(const UploadEntry& entry, const std::string& token) {
  auto log = logger();
  UploadError error;
  // When mark_synced fails, the entry keeps its earlier recorded status. The backend is still told
  // "synced" and the Synced event still goes out.
  auto w = write_outcome(
      entry, [&](store::UploadEntries& d) { return d.mark_synced(entry.id); }, &error);
  if (w == Write::Cancelled) return;
  if (w == Write::Failed) {
    log->error("upload queue: failed to mark_synced for {}: {}", entry.meeting_id, error.display());
    app_.crash_reporter().capture_message(
        CrashLevel::Error, "upload queue: mark_synced failed (will re-upload): " + error.display());
  } else if (retention_) {
    auto database = db;
    auto sweep = retention_;
    (void)run_blocking(runtime(), [database, sweep]() -> DbStatus {
      sweep(*database);
      return {};
    });
  }
  auto synced = backend_.update_meeting_sync(token, entry.meeting_id, "synced");
  if (!synced) {
    log->error("upload queue: failed to update_meeting_sync=synced for {}: {}", entry.meeting_id,
               synced.error().display());
    app_.crash_reporter().capture_message(
        CrashLevel::Error,
        "upload queue: update_meeting_sync=synced failed (status drift): " + synced.error().display());
  }
  emit_progress(entry, UploadStatus::Synced, std::nullopt);
  auto database = db;
  // The time comes from the injected clock, so tests can fix it. The idempotency write's result is
  // ignored.
  const TimePoint now = clock_->now();
  (void)run_blocking(runtime(), [database, meeting = entry.meeting_id, now] {
    return database->idempotency_records().record_upload_completed(meeting, now);
  });
  log->info("Upload complete: {} for meeting {}", entry.file_name, entry.meeting_id);
}

void UploadQueue::handle_upload_failure(const UploadEntry& entry, const std::string& token,
                                        const UploadError& error) {
  auto log = logger();
  const std::string msg = error.display();
  const std::string& id = entry.id;
  // The error's kind picks the path through classify_upload_error. Each path writes first and
  // returns silently if the entry was cancelled meanwhile.
  switch (classify_upload_error(error)) {
    case ErrorCategory::Permanent: {
      if (write_outcome(entry, [&](store::UploadEntries& d) { return d.mark_failed(id, msg); }) ==
          Write::Cancelled)
        return;
      (void)backend_.update_meeting_sync(token, entry.meeting_id, "failed");
      emit_progress(entry, UploadStatus::Failed, msg);
      log->error("Upload permanently failed for {}: {}", entry.meeting_id, msg);
      return;
    }
    case ErrorCategory::AuthExpired: {
      if (write_outcome(entry, [&](store::UploadEntries& d) {
            return d.set_entry_status(id, UploadStatus::Pending, msg, ErrorCategory::AuthExpired);
          }) == Write::Cancelled) {
        return;
      }
      emit_progress(entry, UploadStatus::Pending, msg);
      invalidate_auth_token(entry.user_id, token);
      ask_for_token(entry);
      return;
    }
    case ErrorCategory::Retriable: {
      // The count is widened before adding one so it cannot overflow. Example: retry_count 2 with
      // max_retries 3 gives attempt 3, which is not below 3, so the entry fails for good. With
      // max_retries 0 or 1, the first failure is already final.
      const std::uint64_t attempt = static_cast<std::uint64_t>(entry.retry_count) + 1;
      if (attempt < entry.max_retries) {
        if (write_outcome(entry, [&](store::UploadEntries& d) {
              return d.schedule_retry(id, msg, ErrorCategory::Retriable);
            }) == Write::Cancelled) {
          return;
        }
        emit_progress(entry, UploadStatus::Pending, msg);
        log->warn("Upload attempt {}/{} failed for {}: {}", attempt, entry.max_retries, entry.meeting_id,
                  msg);
      } else {
        if (write_outcome(entry, [&](store::UploadEntries& d) { return d.mark_failed(id, msg); }) ==
            Write::Cancelled)
          return;
        (void)backend_.update_meeting_sync(token, entry.meeting_id, "failed");
        emit_progress(entry, UploadStatus::Failed, msg);
        log->error("Upload failed after {} retries for {}: {}", entry.max_retries, entry.meeting_id, msg);
      }
      return;
    }
  }
}

namespace {

// The idle wait: until the earliest retry time of any pending entry, never
// longer than the usual idle wait (that too when the queue cannot be read).
std::chrono::nanoseconds idle_wait_until_next_retry(UploadQueue& q) {
  auto database = q.db;
  auto pending = run_blocking(q.runtime(), [database] {
    return database->upload_entries().list_queue_entries(std::nullopt, UploadStatus::Pending);
  });
  const std::chrono::nanoseconds longest = q.timing().idle_wait;
  if (!pending) return longest;
  std::optional<TimePoint> earliest;
  // Only entries with a retry time count. Pending entries without one would already have been
  // returned as due.
  for (const UploadEntry& e : *pending) {
    if (e.next_retry_at && (!earliest || *e.next_retry_at < *earliest)) earliest = e.next_retry_at;
  }
  if (!earliest) return longest;
  // A retry time just passed (or a clock set back) still waits a moment, so
  // the loop never spins.
  const auto until = std::chrono::duration_cast<std::chrono::nanoseconds>(*earliest - q.clock().now());
  // Example with idle_wait 30 s: a retry 200 ms ahead waits 200 ms, one already past waits 1 ms,
  // and one 2 min ahead waits 30 s.
  return std::clamp(until, std::chrono::nanoseconds{std::chrono::milliseconds{1}}, longest);
}

}  // namespace

void run_upload_processor(std::shared_ptr<UploadQueue> queue) {
  auto log = logger();
  UploadQueue& q = *queue;
  auto database = q.db;
  Runtime& rt = q.runtime();

  // Entries still marked uploading from an earlier run go back to pending before the loop, so they
  // are taken again.
  auto reset = run_blocking(rt, [database] { return database->upload_entries().reset_stale_uploading(); });
  if (!reset) {
    log->error("Failed to reset stale entries: {}", reset.error().display());
  } else if (*reset > 0) {
    log->info("Reset {} stale uploading entries to pending", *reset);
  }
  auto cleaned = run_blocking(
      rt, [database] { return database->upload_entries().cleanup_old_entries(kQueueCleanupDays); });
  if (!cleaned) {
    log->error("Failed to clean up old entries: {}", cleaned.error().display());
  } else if (*cleaned > 0) {
    log->info("Cleaned up {} old upload queue entries", *cleaned);
  }
  // emit_stats calls the database directly on this task, not through run_blocking.
  q.emit_stats();

  // This remembers the entry handled last, so the same entry returned twice in a row is paused
  // first. It is cleared whenever the queue goes idle.
  std::optional<std::string> last_entry_id;
  while (!q.stopping()) {
    auto next = run_blocking(rt, [database] { return database->upload_entries().next_due_entry(); });
    if (q.stopping()) break;
    if (!next) {
      log->error("Failed to get next pending entry: {}", next.error().display());
      q.stop_.pause(q.timing_.retry_pause, *q.waits_);
      continue;
    }
    if (!*next) {
      last_entry_id.reset();
      // A token update or another notify on wake_ ends this wait early. stop() interrupts it too.
      q.wake_.wait(idle_wait_until_next_retry(q), *q.waits_);
      continue;
    }
    UploadEntry entry = std::move(**next);
    // An entry that stays due after handling, such as one whose status write failed, would
    // otherwise be handled again with no pause between tries.
    if (last_entry_id == entry.id) {
      q.stop_.pause(q.timing_.retry_pause, *q.waits_);
      if (q.stopping()) break;
    }
    last_entry_id = entry.id;
    q.process_entry(entry);
    if (q.stopping()) break;
    q.emit_stats();
  }
  // This is reached on every exit from the loop and releases wait_processor_finished.
  q.stop_.mark_finished();
}

}  // namespace quorvel::upload
