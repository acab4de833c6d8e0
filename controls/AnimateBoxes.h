// TAnimateBox: shows a short animation whose frames are cut, left to right,
// from one strip bitmap; its own timer steps through them. Setting Running
// false stops at the next tick or, with FullCycle, at the tick that wraps to
// frame 0, so the box always rests on frame 0. Owns the bitmap and the
// timer. Without a bitmap the picture area is red.
#pragma once

#include "Controls.h"
#include "StoredBlocks.h"

#include <memory>

class TBitmap;
class TTimer;

struct TFrameSize {
    int Width = 48;
    int Height = 48;
    friend bool operator==(const TFrameSize &, const TFrameSize &) = default;
};

class TAnimateBox : public TControl, public TStoredBlocks {
    Q_OBJECT
public:
    explicit TAnimateBox(QWidget *parent = nullptr);
    ~TAnimateBox() override;

    // The reader creates an empty bitmap on first use.
    TBitmap &Bitmap();
    bool HasBitmap() const { return m_bitmap != nullptr; }
    // Stores a copy (nil clears the bitmap).
    void SetBitmap(const TBitmap *bitmap);
    TFrameSize FrameSize() const { return m_frameSize; }
    void SetFrameSize(TFrameSize size);
    int BevelStyle() const { return m_bevelStyle; }
    void SetBevelStyle(int style);
    int FrameCount() const { return m_frameCount; }
    void SetFrameCount(int count) { m_frameCount = count; }
    int Interval() const;
    void SetInterval(int ms);
    bool Running() const;
    void SetRunning(bool Value);
    bool FullCycle() const { return m_fullCycle; }
    void SetFullCycle(bool on) { m_fullCycle = on; }
    int FrameIndex() const { return m_frameIndex; }
    bool StopRequest() const { return m_stopRequest; }

    void SetFrameIndex(int Index);
    // The timer's handler.
    void Tick();

    bool ReadBlock(const QString &Name, const QByteArray &Data) override;
    bool WriteBlocks(TBlockWriter &Writer) override;

protected:
    void Redraw(TCanvas &canvas, const TRect &update) override;

private:
    std::unique_ptr<TBitmap> m_bitmap;
    int m_frameCount = 4;
    int m_frameIndex = 0;
    TFrameSize m_frameSize;
    int m_bevelStyle = 0;
    std::unique_ptr<TTimer> m_timer;
    bool m_stopRequest = false;
    bool m_fullCycle = false;
};
