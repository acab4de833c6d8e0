/*
 * Default answers for components without extra data, a loop that offers stored blocks to a
 * component in their stored order, and integer helpers that work byte by byte, so the layout does
 * not depend on the host's byte order.
 */
#include "StoredBlocks.h"

QByteArray TBlockWriter::Block(const QString &name) const
{
    for (const TStoredBlock &b : m_blocks)
        if (b.Name == name)
            return b.Data;
    return {};
}

bool TStoredBlocks::ReadBlock(const QString &, const QByteArray &)
{
    return false;
}

bool TStoredBlocks::WriteBlocks(TBlockWriter &)
{
    return true;
}

bool ReadBlocks(TStoredBlocks &component, const std::vector<TStoredBlock> &blocks)
{
    bool all = true;
    // ReadBlock stands left of && so that it still runs for each later block after one was
    // refused.
    for (const TStoredBlock &b : blocks)
        all = component.ReadBlock(b.Name, b.Data) && all;
    return all;
}

void AppendLE16(QByteArray &out, uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void AppendLE32(QByteArray &out, uint32_t v)
{
    AppendLE16(out, uint16_t(v & 0xFFFF));
    AppendLE16(out, uint16_t(v >> 16));
}

uint16_t ReadLE16(const QByteArray &data, qsizetype pos)
{
    return uint16_t(uint8_t(data[pos]) | uint8_t(data[pos + 1]) << 8);
}

uint32_t ReadLE32(const QByteArray &data, qsizetype pos)
{
    return uint32_t(ReadLE16(data, pos)) | uint32_t(ReadLE16(data, pos + 2)) << 16;
}
