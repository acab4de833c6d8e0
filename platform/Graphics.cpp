/*
 * Carries a picture through a stored layout as one block of bytes, passing blocks of other names
 * to the base class.
 */
#include "Graphics.h"

bool TGraphic::ReadBlock(const QString &Name, const QByteArray &Data)
{
    if (Name != BlockName)
        return TStoredBlocks::ReadBlock(Name, Data);
    LoadFromData(Data);
    return true;
}

bool TGraphic::WriteBlocks(TBlockWriter &Writer)
{
    Writer.WriteBlock(BlockName, SaveToData());
    return true;
}

// Image and bytes are replaced together, so what is saved belongs to what is shown.
void TGraphic::setContents(const QImage &image, const QByteArray &stored)
{
    m_image = image;
    m_stored = stored;
}
