// The one thing the library takes from the upload-queue state: its database
// handle (the state's field `db`). Defined beside UploadQueue by the upload
// queue; the library's command bodies reach the database only through it.
#pragma once

#include <memory>

namespace quorvel::upload {

class UploadQueue;
class UploadDb;

std::shared_ptr<UploadDb> queue_db(const UploadQueue& queue);

}  // namespace quorvel::upload
