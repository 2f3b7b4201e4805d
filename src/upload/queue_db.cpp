// The library's way to the database: the queue's field `db`.
#include "upload/queue_db.h"

#include "upload/queue.h"

namespace quorvel::upload {

std::shared_ptr<UploadDb> queue_db(const UploadQueue& queue) { return queue.db; }

}  // namespace quorvel::upload
