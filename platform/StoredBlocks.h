// Named data blocks of stored form layouts. A control that keeps extra data
// in its layout implements TStoredBlocks: ReadBlock gets each block by name
// and answers whether it took it (a derived control hands unknown names to
// its base), WriteBlocks adds its blocks to a TBlockWriter and answers
// whether all were written. Block data is kept byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct TStoredBlock {
    QString Name;
    QByteArray Data;
    friend bool operator==(const TStoredBlock &, const TStoredBlock &) = default;
};

class TBlockWriter {
public:
    void WriteBlock(const QString &name, const QByteArray &data) { m_blocks.push_back({name, data}); }
    const std::vector<TStoredBlock> &Blocks() const { return m_blocks; }
    // The block of that name, empty when none was written.
    QByteArray Block(const QString &name) const;

private:
    std::vector<TStoredBlock> m_blocks;
};

class TStoredBlocks {
public:
    virtual ~TStoredBlocks() = default;
    virtual bool ReadBlock(const QString &Name, const QByteArray &Data);
    virtual bool WriteBlocks(TBlockWriter &Writer);
};

// Hands every block to the component; answers whether all were taken.
bool ReadBlocks(TStoredBlocks &component, const std::vector<TStoredBlock> &blocks);

// Little-endian integers in stored data.
void AppendLE16(QByteArray &out, uint16_t v);
void AppendLE32(QByteArray &out, uint32_t v);
// Read at pos; the caller checks that pos + 2 (4) <= data.size().
uint16_t ReadLE16(const QByteArray &data, qsizetype pos);
uint32_t ReadLE32(const QByteArray &data, qsizetype pos);
