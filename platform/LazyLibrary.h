#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// A shared library that is opened the first time one of its functions is
// wanted instead of by the dynamic loader before main, so that starting the
// program does not load it and everything it depends on. Its functions are
// found by name into a table of typed pointers, all of them or none: a
// missing library or function leaves no table, and an error that says which.
//
// A table names its functions once, in a list macro that takes a macro of one
// name: QUORVANE_LAZY_SLOT declares each slot with the type of the function's
// declaration in the library's own header, and QUORVANE_LAZY_VISIT hands each
// name and slot to a visitor, so that a slot, its type and the symbol looked
// up are always the same function.
#define QUORVANE_LAZY_SLOT(name) decltype(&::name) name = nullptr;
#define QUORVANE_LAZY_VISIT(name) visit(#name, name);

namespace LazyLibrary
{
// Opens the library (every symbol bound now, none of them made global); null
// and the loader's reason in error when it cannot.
void* Open(const std::string& fileName, QString& error);
// The address of the function; null and the loader's reason when there is none.
void* Find(void* handle, const char* name, QString& error);
void Close(void* handle);
}

template <class Table> class CLazyLibrary
{
public:
    explicit CLazyLibrary(std::string fileName)
        : m_fileName(std::move(fileName))
    {
    }
    CLazyLibrary(const CLazyLibrary&) = delete;
    CLazyLibrary& operator=(const CLazyLibrary&) = delete;

    // The library's functions, found on the first call from whichever thread
    // makes it; null when the library or one of its functions cannot be
    // found, and then error (when given) says why. A library that was opened
    // stays open for the rest of the process, as a linked one would.
    const Table* Functions(QString* error = nullptr)
    {
        const Loaded* loaded = m_current.load(std::memory_order_acquire);
        if (!loaded) {
            std::lock_guard<std::mutex> lock(m_mutex);
            loaded = m_current.load(std::memory_order_relaxed);
            if (!loaded) {
                m_loads.push_back(Load(m_fileName));
                loaded = m_loads.back().get();
                m_current.store(loaded, std::memory_order_release);
            }
        }
        if (error)
            *error = loaded->error;
        return loaded->found ? &loaded->table : nullptr;
    }

    std::string FileName()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fileName;
    }
    // Tests look the library up under another file name from the next use
    // on, while nothing else uses it. Tables handed out before stay valid.
    void SetFileName(std::string fileName)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileName = std::move(fileName);
        m_current.store(nullptr, std::memory_order_release);
    }

private:
    struct Loaded {
        Table table;
        bool found = false;
        QString error;
    };

    static std::unique_ptr<Loaded> Load(const std::string& fileName)
    {
        auto loaded = std::make_unique<Loaded>();
        void* handle = LazyLibrary::Open(fileName, loaded->error);
        bool found = handle != nullptr;
        loaded->table.Visit([&](const char* name, auto& slot) {
            if (!found)
                return;
            void* address = LazyLibrary::Find(handle, name, loaded->error);
            found = address != nullptr;
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
        });
        if (!found) {
            loaded->table = Table();
            if (handle)
                LazyLibrary::Close(handle);
        }
        loaded->found = found;
        return loaded;
    }

    std::mutex m_mutex;
    std::string m_fileName;
    std::atomic<const Loaded*> m_current = nullptr;
    // Every table found so far, kept for whoever holds one.
    std::vector<std::unique_ptr<Loaded>> m_loads;
};
