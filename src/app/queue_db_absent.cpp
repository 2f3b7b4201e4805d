// A build without the upload queue: setup never makes a queue state, so no
// command body ever holds one to ask for its database. Compiled only while
// src/upload has no queue (see CMakeLists.txt); the queue's own definition
// replaces it.
#include "upload/queue_db.h"

namespace quorvel::upload {

std::shared_ptr<UploadDb> queue_db(const UploadQueue&) { return nullptr; }

}  // namespace quorvel::upload
