/*
 * Defines the destructor out of line, giving the interface's vtable one home.
 */
#include "Platform/Dropbox/DropboxTokenStore.h"

namespace platform {

DropboxTokenStore::~DropboxTokenStore() = default;

} // namespace platform
