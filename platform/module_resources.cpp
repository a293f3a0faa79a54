#include "platform/module_resources.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QString>

#include <map>
#include <mutex>

#include "platform/win_error.h"

namespace platform {

struct HRSRC__ {
    const uchar* data;
    DWORD size;
};

namespace {

// One record per resource found, kept for the life of the process as Windows keeps resource
// handles for the life of the module. The table stays as small as the set of resources.
std::map<const uchar*, HRSRC__>& Records() {
    static std::map<const uchar*, HRSRC__> records;
    return records;
}
std::mutex g_recordsMutex;

}  // namespace

HRSRC FindResourceW(HMODULE module, WORD identifier, LPCWSTR type) {
    if (module == nullptr || type == nullptr || *type == 0) {
        SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const QString folder = QStringLiteral(":/") + QString::fromUtf16(type);
    const QString name = folder + QLatin1Char('/') + QString::number(identifier);
    QResource resource(name);
    if (!resource.isValid() || QFileInfo(name).isDir()) {
        SetLastError(QDir(folder).exists() ? ERROR_RESOURCE_NAME_NOT_FOUND
                                           : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (ModuleFromAddress(resource.data()) != module) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(g_recordsMutex);
    auto [entry, added] = Records().try_emplace(
        resource.data(), HRSRC__{resource.data(), static_cast<DWORD>(resource.size())});
    return &entry->second;
}

HGLOBAL LoadResource(HMODULE /*module*/, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<uchar*>(resource->data);
}

const void* LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE /*module*/, HRSRC resource) {
    return resource != nullptr ? resource->size : 0;
}

}  // namespace platform
