#pragma once

// Writes a small keyed Paradox table for tests with pxlib's own writer.

#include <QDate>
#include <QFile>
#include <QString>

#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace paradoxfixture {

// "stock": Article (alpha 10, the key), Qty (short), Price (number), Made
// (date); rows A-1, 3, 100.0, 2024-01-01 and B-2, 12, 2.5, no date.
inline bool WriteStockTable(const QString& path)
{
    PX_boot();
    pxdoc_t* doc = PX_new();
    // The document takes the field list over and frees it with its own allocator.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 4 * sizeof(pxfield_t), "fields"));
    const struct {
        const char* name;
        char type;
        int length;
    } defs[] = {{"Article", pxfAlpha, 10}, {"Qty", pxfShort, 2}, {"Price", pxfNumber, 8}, {"Made", pxfDate, 4}};
    for (int i = 0; i < 4; ++i) {
        fields[i].px_fname = static_cast<char*>(doc->malloc(doc, strlen(defs[i].name) + 1, "name"));
        strcpy(fields[i].px_fname, defs[i].name);
        fields[i].px_ftype = defs[i].type;
        fields[i].px_flen = defs[i].length;
        fields[i].px_fdc = 0;
    }
    bool ok = PX_create_file(doc, fields, 4, QFile::encodeName(path).constData(), pxfFileTypIndexDB) == 0;
    if (ok) {
        doc->px_head->px_primarykeyfields = 1;
        struct Row {
            const char* article;
            int qty;
            double price;
            QDate made;
        } rows[] = {{"A-1", 3, 100.0, QDate(2024, 1, 1)}, {"B-2", 12, 2.5, QDate()}};
        for (const Row& r : rows) {
            pxval_t v[4] = {};
            pxval_t* ptr[4] = {&v[0], &v[1], &v[2], &v[3]};
            v[0].value.str.val = const_cast<char*>(r.article);
            v[0].value.str.len = int(strlen(r.article));
            v[1].value.lval = r.qty;
            v[2].value.dval = r.price;
            v[3].isnull = !r.made.isValid();
            if (r.made.isValid())
                v[3].value.lval = PX_GregorianToSdn(r.made.year(), r.made.month(), r.made.day()) - 1721425;
            ok = ok && PX_insert_record(doc, ptr) >= 0;
        }
        PX_close(doc);
    }
    PX_delete(doc);
    PX_shutdown();
    return ok;
}

// "notes": Code (alpha 10) and Note (memo of 20 bytes, 10 of them kept in the
// record); one row, A1 with the memo "short". With longMemo the record's memo
// says it is 1000 bytes long, which only the memo file (.MB) could hold.
inline bool WriteMemoTable(const QString& path, bool longMemo)
{
    PX_boot();
    pxdoc_t* doc = PX_new();
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
    const struct {
        const char* name;
        char type;
        int length;
    } defs[] = {{"Code", pxfAlpha, 10}, {"Note", pxfMemoBLOb, 20}};
    for (int i = 0; i < 2; ++i) {
        fields[i].px_fname = static_cast<char*>(doc->malloc(doc, strlen(defs[i].name) + 1, "name"));
        strcpy(fields[i].px_fname, defs[i].name);
        fields[i].px_ftype = defs[i].type;
        fields[i].px_flen = defs[i].length;
        fields[i].px_fdc = 0;
    }
    bool ok = PX_create_file(doc, fields, 2, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) == 0;
    int headerSize = 0;
    if (ok) {
        pxval_t v[2] = {};
        pxval_t* ptr[2] = {&v[0], &v[1]};
        v[0].value.str.val = const_cast<char*>("A1");
        v[0].value.str.len = 2;
        v[1].value.str.val = const_cast<char*>("short");
        v[1].value.str.len = 5;
        ok = PX_insert_record(doc, ptr) >= 0;
        headerSize = doc->px_head->px_headersize;
        PX_close(doc);
    }
    PX_delete(doc);
    PX_shutdown();
    if (!ok || !longMemo)
        return ok;
    // The memo's last ten bytes: where in the memo file (4), its length (4)
    // and its change count (2). The first record follows the data block's
    // six bytes, the memo field the code's ten.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(headerSize + 6 + 10 + 10))
        return false;
    return file.write(QByteArray("\x00\x01\x00\x00\xe8\x03\x00\x00", 8)) == 8;
}

} // namespace paradoxfixture
