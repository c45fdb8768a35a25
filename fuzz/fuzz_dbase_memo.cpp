// The memo files of dBASE tables (.dbt of dBASE III and IV, .fpt of FoxPro),
// read in the program's own process as the reader program reads them. The
// input's first byte is the table's version, its second says an .fpt (bit 0)
// and a field of four bytes (bit 1, Visual FoxPro's), the next ten are the
// memo field's bytes in a record, and the rest is the memo file. A memo that
// reads lies within the file and within the limit of one memo; a dBASE III
// memo holds no end mark.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "platform/DbaseMemo.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kLead = 12;
    if (size < kLead)
        return 0;
    const quint8 version = data[0];
    const bool fpt = (data[1] & 1) != 0;
    const QByteArray field(reinterpret_cast<const char*>(data + 2), (data[1] & 2) != 0 ? 4 : 10);
    const int fd = ::memfd_create("memo", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    const size_t memoSize = size - kLead;
    if (::write(fd, data + kLead, memoSize) == ssize_t(memoSize)) {
        CDbaseMemoFile memo;
        QString why;
        QByteArray text;
        if (memo.Open(fd, fpt, version, why) && memo.Read(field, text, why)) {
            if (text.size() > kMaxDbaseMemoBytes || size_t(text.size()) > memoSize)
                std::abort();
            if (!fpt && text.contains('\x1a') && (version & 0x0f) == 3)
                std::abort();
        } else if (why.isEmpty()) {
            std::abort(); // a refusal says why
        }
    }
    ::close(fd);
    return 0;
}
