#pragma once
// The archive reader on arbitrary archive files: load, look names up, list,
// and read every entry through a search order.

#include "FuzzSupport.h"
#include "core/files/File.h"

namespace ostrelfuzz {

inline int gobArchive(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    if (!file.ok()) {
        return 0;
    }
    Ostrel::GOBFile* gob = new Ostrel::GOBFile(L"FUZZ", file.path(), 0);
    Ostrel::GOBOrder order(L"FUZZ");
    order.setSources({gob});
    std::vector<std::wstring> names;
    gob->list(L"*", names);
    gob->list(L"data\\*.lng", names);
    for (const std::wstring& name : names) {
        Ostrel::File entry(L"entry");
        if (entry.open(name, &order)) {
            std::vector<uint8_t> bytes;
            entry.readBytes(bytes);
            entry.readAll();
        }
    }
    Ostrel::File missing(L"missing");
    missing.open(L"Data/GUI//Menus.MNU", &order);
    gob->release();
    return 0;
}

} // namespace ostrelfuzz
