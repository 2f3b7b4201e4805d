/*
 * Turns the upload queue's operations into nine dispatcher rows. Each row asks the dispatcher to
 * inject the queue state, reads its named page arguments and calls one upload function. Results
 * come back through two local helpers: reply renders a value as JSON through upload::to_json, and
 * reply_status answers an empty success; both turn a failed result into its display text. Only the
 * token update checks its own input before it touches the queue.
 */
#include "commands/upload.h"

#include "commands/queue_commands.h"
#include "upload/header_values.h"
#include "upload/upload_json.h"

namespace quorvel::commands {
namespace {

using upload::UploadQueue;

// Works for any result type that tests true on success, gives error().display() on failure and
// dereferences to a value that upload::to_json accepts.
template <class R>
Outcome reply(const R& result) {
  if (!result) return Outcome::error(result.error().display());
  return Outcome::ok(upload::to_json(*result));
}

// For operations with no value to return; the page receives an empty success.
Outcome reply_status(const Status<upload::UploadError>& status) {
  if (!status) return Outcome::error(status.error().display());
  return Outcome::ok();
}

}  // namespace

std::vector<Command> upload_commands() {
  using enum ArgKind;
  constexpr ErrorForm kText = ErrorForm::Text;
  return {
      {.name = "enqueue_upload",
       .injects_queue = true,
       .args = {{"request", Request}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             // EnqueueRequest::from_json converts the request object before the queue sees it; on
             // success the new entry's id is answered as a bare JSON value.
             auto id =
                 upload::enqueue_upload(*a.queue(), upload::EnqueueRequest::from_json(a.request("request")));
             if (!id) return Outcome::error(id.error().display());
             return Outcome::ok(Json(*id));
           }},
      {.name = "retry_upload",
       .injects_queue = true,
       .args = {{"entryId", Text}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             return reply_status(upload::retry_upload(*a.queue(), a.text("entryId")));
           }},
      {.name = "cancel_upload",
       .injects_queue = true,
       .args = {{"entryId", Text}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             return reply_status(upload::cancel_upload(*a.queue(), a.text("entryId")));
           }},
      {.name = "get_upload_queue_stats",
       .injects_queue = true,
       .args = {{"userId", OptText}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             // A missing userId is passed on as an absent optional, not as an empty string.
             return reply(upload::get_upload_queue_stats(*a.queue(), a.optional_text("userId")));
           }},
      {.name = "get_upload_queue_entries",
       .injects_queue = true,
       .args = {{"userId", OptText}, {"status", OptText}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             return reply(upload::get_upload_queue_entries(*a.queue(), a.optional_text("userId"),
                                                           a.optional_text("status")));
           }},
      {.name = "update_upload_auth_token",
       .injects_queue = true,
       .args = {{"userId", Text}, {"accessToken", Text}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             const std::string token = a.text("accessToken");
             // The token is checked before the queue is updated, so a rejected token leaves the
             // stored one in place and the page receives the check's display text.
             if (auto usable = upload::check_auth_token(token); !usable) {
               return Outcome::error(usable.error().display());
             }
             a.queue()->update_upload_auth_token(a.text("userId"), token);
             return Outcome::ok();
           }},
      {.name = "clear_upload_auth_tokens",
       .injects_queue = true,
       .body =
           [](const CommandArgs& a) {
             // Takes no page arguments; only the injected queue is used.
             a.queue()->clear_upload_auth_tokens();
             return Outcome::ok();
           }},
      {.name = "check_mom_idempotency",
       .injects_queue = true,
       .args = {{"meetingId", Text}},
       .body =
           [](const CommandArgs& a) {
             // The check's result is wrapped directly as JSON with no failure path, so this row
             // always answers ok.
             return Outcome::ok(Json(upload::check_mom_idempotency(*a.queue(), a.text("meetingId"))));
           }},
      {.name = "record_mom_triggered",
       .injects_queue = true,
       .args = {{"meetingId", Text}},
       .error = kText,
       .body =
           [](const CommandArgs& a) {
             return reply_status(upload::record_mom_triggered(*a.queue(), a.text("meetingId")));
           }},
  };
}

}  // namespace quorvel::commands
