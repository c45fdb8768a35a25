#pragma once

#include <dlfcn.h>

#include <string>
#include <utility>

#include "platform/LazyLibrary.h"

// For its lifetime the library is looked up under another file name, as if
// the system had no such library or one without the functions the table
// wants; the name it had comes back at the end.
template <class Table> class CLibraryFileName
{
public:
    CLibraryFileName(CLazyLibrary<Table>& library, std::string fileName)
        : m_library(library)
        , m_previous(library.FileName())
    {
        m_library.SetFileName(std::move(fileName));
    }
    ~CLibraryFileName() { m_library.SetFileName(m_previous); }
    CLibraryFileName(const CLibraryFileName&) = delete;
    CLibraryFileName& operator=(const CLibraryFileName&) = delete;

private:
    CLazyLibrary<Table>& m_library;
    std::string m_previous;
};

// Every slot of the table holds the function that the process's own link
// to the library resolves by that name: the table was found in the very
// library the test links, not in another copy or under a wrong name.
template <class Table> void ExpectTableMatchesLinkedLibrary(Table table)
{
    int found = 0;
    table.Visit([&](const char* name, auto slot) {
        ++found;
        EXPECT_NE(reinterpret_cast<void*>(slot), nullptr) << name;
        EXPECT_EQ(reinterpret_cast<void*>(slot), dlsym(RTLD_DEFAULT, name)) << name;
    });
    EXPECT_GT(found, 0);
}
