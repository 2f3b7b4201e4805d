#include "commands/upload.h"

#include "commands/dispatcher.h"
#include "upload/header_values.h"
#include "commands/queue_commands.h"
#include "upload/upload_json.h"

namespace quorvel::commands {
namespace {

using upload::UploadQueue;

template <class R>
Outcome reply(const R& result) {
  if (!result) return Outcome::error(result.error().display());
  return Outcome::ok(upload::to_json(*result));
}

Outcome reply_status(const Status<upload::UploadError>& status) {
  if (!status) return Outcome::error(status.error().display());
  return Outcome::ok();
}

}  // namespace

std::vector<std::pair<std::string_view, CommandBody>> upload_command_bodies() {
  return {
      {"enqueue_upload",
       [](const CommandArgs& a) {
         auto id =
             upload::enqueue_upload(*a.queue(), upload::EnqueueRequest::from_json(a.request("request")));
         if (!id) return Outcome::error(id.error().display());
         return Outcome::ok(Json(*id));
       }},
      {"retry_upload",
       [](const CommandArgs& a) {
         return reply_status(upload::retry_upload(*a.queue(), a.text("entryId")));
       }},
      {"cancel_upload",
       [](const CommandArgs& a) {
         return reply_status(upload::cancel_upload(*a.queue(), a.text("entryId")));
       }},
      {"get_upload_queue_stats",
       [](const CommandArgs& a) {
         return reply(upload::get_upload_queue_stats(*a.queue(), a.optional_text("userId")));
       }},
      {"get_upload_queue_entries",
       [](const CommandArgs& a) {
         return reply(upload::get_upload_queue_entries(*a.queue(), a.optional_text("userId"),
                                                       a.optional_text("status")));
       }},
      {"update_upload_auth_token",
       [](const CommandArgs& a) {
         const std::string token = a.text("accessToken");
         if (auto usable = upload::check_auth_token(token); !usable) return Outcome::error(usable.error().display());
         a.queue()->update_upload_auth_token(a.text("userId"), token);
         return Outcome::ok();
       }},
      {"clear_upload_auth_tokens",
       [](const CommandArgs& a) {
         a.queue()->clear_upload_auth_tokens();
         return Outcome::ok();
       }},
      {"check_mom_idempotency",
       [](const CommandArgs& a) {
         return Outcome::ok(Json(upload::check_mom_idempotency(*a.queue(), a.text("meetingId"))));
       }},
      {"record_mom_triggered",
       [](const CommandArgs& a) {
         return reply_status(upload::record_mom_triggered(*a.queue(), a.text("meetingId")));
       }},
  };
}

void register_upload_commands(Dispatcher& dispatcher) {
  for (auto& [name, body] : upload_command_bodies()) dispatcher.set_body(name, std::move(body));
}

}  // namespace quorvel::commands
