#include "Platform/Core/OptionalModule.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

/// Any object of this library: its address tells the dynamic linker which
/// file the platform library was loaded from.
const char optionalModuleAnchor = 0;

std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

/// Where modules are looked for: beside the platform library, where a
/// program's libraries end up together.
std::vector<std::string> optionalModuleFolders() {
    std::vector<std::string> folders;
    Dl_info info{};
    if (dladdr(&optionalModuleAnchor, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/')
        folders.push_back(folderOf(info.dli_fname));
    return folders;
}

bool isRegularFile(const std::string &path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

void *optionalModuleEntry(const char *moduleName, const char *entryName) {
    const std::string fileName = std::string("lib") + moduleName + ".so";
    std::string failure = "not found";
    for (const std::string &folder : optionalModuleFolders()) {
        const std::string path = folder + '/' + fileName;
        if (!isRegularFile(path))
            continue;
        // Local binding: the module's outside libraries never stand in for
        // symbols of anything loaded after it. It stays loaded for good, as
        // what it made may live until the process ends.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *error = ::dlerror();
            failure = error ? error : "does not load";
            continue;
        }
        if (void *entry = ::dlsym(handle, entryName))
            return entry;
        failure = path + " has no " + entryName;
    }
    qWarning("The optional module %s is unavailable (%s); what it reads or plays is treated as unreadable or silent",
             moduleName, failure.c_str());
    return nullptr;
}

} // namespace platform
