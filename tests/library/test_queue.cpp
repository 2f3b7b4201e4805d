// The accessor that the upload queue defines beside its state, for the
// library tests' reduced state.
#include "library_fixture.h"

namespace quorvel::upload {
std::shared_ptr<UploadDb> queue_db(const UploadQueue& queue) { return queue.db; }
}  // namespace quorvel::upload
