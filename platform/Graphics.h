// TGraphic: what TBitmap and TIcon share: a picture (a QImage) and its stored
// form, the bytes of its file format. A graphic read from its stored form
// writes exactly those bytes again; one set from an image is encoded by its
// class. Its own block of a stored layout is "rnBitmap".
#pragma once

#include "Events.h"
#include "StoredBlocks.h"

#include <QByteArray>
#include <QImage>
#include <memory>

class TGraphic : public TObject, public TStoredBlocks {
public:
    static inline const QString BlockName = QStringLiteral("rnBitmap");

    bool Empty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &Image() const { return m_image; }
    virtual void SetImage(const QImage &image) = 0;

    // The stored form. LoadFromData throws Exception on damaged data and
    // then keeps the picture it had.
    virtual void LoadFromData(const QByteArray &data) = 0;
    QByteArray SaveToData() const { return m_stored; }

    bool ReadBlock(const QString &Name, const QByteArray &Data) override;
    bool WriteBlocks(TBlockWriter &Writer) override;

protected:
    void setContents(const QImage &image, const QByteArray &stored);

private:
    QImage m_image;
    QByteArray m_stored;
};

// The writer of an owned graphic property: stores a copy of given (none
// clears the field); giving the field's own object changes nothing. Answers
// whether the field changed.
template <class Graphic>
bool AssignGraphic(std::unique_ptr<Graphic> &field, const Graphic *given)
{
    if (given && given == field.get())
        return false;
    if (given) {
        auto copy = std::make_unique<Graphic>();
        copy->Assign(*given);
        field = std::move(copy);
    } else {
        field.reset();
    }
    return true;
}
