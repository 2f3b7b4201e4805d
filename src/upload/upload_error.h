// The upload queue's error is the store's UploadError (store/upload_error.h),
// so one error type runs from the database through the queue to the commands.
#pragma once

#include "base/os_error.h"
#include "store/upload_error.h"

namespace quorvel::upload {

using quorvel::os_error_text;
using store::DbResult;
using store::DbStatus;
using store::UploadError;

}  // namespace quorvel::upload
