/*
 * Plays the frames of a strip bitmap inside a bevelled box. The timer's event calls Tick, which
 * moves m_frameIndex on and invalidates the box; Redraw then cuts the frame at that index out of
 * the strip. Stopping is a request: SetRunning sets m_stopRequest, and a later Tick stops the
 * timer. The frame size and the bitmap are kept as stored blocks.
 */
#include "AnimateBoxes.h"

#include "Bitmaps.h"
#include "Timers.h"

#include <algorithm>

namespace {

const QString pictureBlock = QStringLiteral("rnPicture");
const QString frameSizeBlock = QStringLiteral("FrameSize");

} // namespace

TAnimateBox::TAnimateBox(QWidget *parent) : TControl(parent), m_timer(std::make_unique<TTimer>())
{
    resize(50, 50);
    setFocusPolicy(Qt::NoFocus);
    m_timer->OnTimer = [this](TObject *) { Tick(); };
}

TAnimateBox::~TAnimateBox() = default;

TBitmap &TAnimateBox::Bitmap()
{
    if (!m_bitmap)
        m_bitmap = std::make_unique<TBitmap>();
    return *m_bitmap;
}

void TAnimateBox::SetBitmap(const TBitmap *bitmap)
{
    if (AssignGraphic(m_bitmap, bitmap))
        Invalidate();
}

void TAnimateBox::SetFrameSize(TFrameSize size)
{
    m_frameSize = size;
    Invalidate();
}

void TAnimateBox::SetBevelStyle(int style)
{
    m_bevelStyle = style;
    Invalidate();
}

int TAnimateBox::Interval() const
{
    return m_timer ? m_timer->Interval() : 0;
}

void TAnimateBox::SetInterval(int ms)
{
    if (m_timer)
        m_timer->SetInterval(ms);
}

bool TAnimateBox::Running() const
{
    return m_timer && m_timer->Running();
}

void TAnimateBox::SetRunning(bool Value)
{
    if (!m_timer || Value == m_timer->Running())
        return;
    if (Value) {
        m_stopRequest = false;
        // Frame 0 is the one shown at rest, so a start shows frame 1 at once instead of waiting
        // for the first tick. With a single frame the index is limited to 0.
        SetFrameIndex(1);
        m_timer->Start();
    } else {
        // The timer runs on until Tick honours the request, so Running() stays true for that time.
        m_stopRequest = true;
    }
}

// The index stays within 0 .. FrameCount - 1, also for a count below 1.
void TAnimateBox::SetFrameIndex(int Index)
{
    m_frameIndex = std::max(0, std::min(Index, m_frameCount - 1));
    Invalidate();
}

void TAnimateBox::Tick()
{
    if (m_stopRequest && !m_fullCycle) {
        m_timer->Stop();
        m_frameIndex = 0;
    } else {
        ++m_frameIndex;
        // a count lowered below the shown frame wraps as well
        if (m_frameIndex >= m_frameCount) {
            // With 4 frames, index 3 becomes 4 and wraps to 0. With FullCycle a pending stop is
            // honoured only here.
            m_frameIndex = 0;
            if (m_stopRequest) {
                m_timer->Stop();
                m_stopRequest = false;
            }
        }
    }
    Invalidate();
}

void TAnimateBox::Redraw(TCanvas &canvas, const TRect &)
{
    TRect r = ClientRect();
    if (m_bevelStyle != 2) {
        if (m_bevelStyle == 0)
            canvas.Frame3D(r, clWhite, clGray);
        else
            canvas.Frame3D(r, clGray, clWhite);
        r = InflateRect(r, -1, -1);
    }
    if (m_bitmap) {
        const int w = m_frameSize.Width, h = m_frameSize.Height;
        // Both ends of the rectangle are included: at 48 by 48, frame 2 covers x 96 to 143 and y 0
        // to 47.
        const TRect source{m_frameIndex * w, 0, m_frameIndex * w + w - 1, h - 1};
        m_bitmap->StretchDraw(canvas, source, r);
    } else {
        canvas.FillRect(r, clRed);
    }
}

bool TAnimateBox::ReadBlock(const QString &Name, const QByteArray &Data)
{
    if (Name == frameSizeBlock) {
        // A block of another length counts as read but leaves the frame size unchanged.
        if (Data.size() == 8)
            SetFrameSize(TFrameSize{int(int32_t(ReadLE32(Data, 0))), int(int32_t(ReadLE32(Data, 4)))});
        return true;
    }
    if (Name != pictureBlock)
        return TStoredBlocks::ReadBlock(Name, Data);
    if (!Data.isEmpty()) {
        Bitmap().ReadBlock(TBitmap::BlockName, Data);
        Invalidate();
    }
    return true;
}

bool TAnimateBox::WriteBlocks(TBlockWriter &Writer)
{
    if (!TStoredBlocks::WriteBlocks(Writer))
        return false;
    QByteArray size;
    AppendLE32(size, uint32_t(m_frameSize.Width));
    AppendLE32(size, uint32_t(m_frameSize.Height));
    Writer.WriteBlock(frameSizeBlock, size);
    // Bitmap() creates an empty bitmap if there is none, so this block is written either way.
    Writer.WriteBlock(pictureBlock, Bitmap().SaveToData());
    return true;
}
