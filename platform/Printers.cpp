/*
 * Draws pages through a canvas that lies over a painter, which lies over the page image. begin
 * builds the two, and they are taken down in reverse order, canvas first. NewPage and Page end the
 * painter before they touch the image and call begin afterwards, so a reference got from Canvas()
 * does not outlive either call.
 */
#include "Printers.h"

#include <QCoreApplication>
#include <QPalette>

namespace {

TPrinter *g_printer = nullptr;
std::unique_ptr<TPrinter> g_a4;

// The page's painter and fonts go while the application still exists.
void freeDefaultPrinter()
{
    g_a4.reset();
}

} // namespace

TPrinter::TPrinter(int width, int height, int dpi)
    : m_dpi(dpi), m_page(width, height, QImage::Format_RGB32)
{
    // Dots per inch to dots per metre, rounded: 150 / 0.0254 is about 5905.5, which gives 5906.
    const int dpm = int(dpi / 0.0254 + 0.5);
    m_page.setDotsPerMeterX(dpm);
    m_page.setDotsPerMeterY(dpm);
    m_page.fill(Qt::white);
    begin();
}

TPrinter::~TPrinter() = default;

void TPrinter::begin()
{
    m_canvas.reset();
    m_painter = std::make_unique<QPainter>(&m_page);
    m_canvas = std::make_unique<TCanvas>(m_painter.get(), m_page.size(), QPalette());
}

void TPrinter::NewPage()
{
    m_canvas.reset();
    m_painter.reset();
    m_page.fill(Qt::white);
    begin();
}

QImage TPrinter::Page()
{
    // begin makes a new canvas, so the font is saved here and set again for drawing that goes on
    // after the copy.
    const QFont font = m_canvas->Font();
    m_canvas.reset();
    m_painter.reset();
    QImage copy = m_page.copy();
    begin();
    m_canvas->SetFont(font);
    return copy;
}

TPrinter &Printer()
{
    if (g_printer)
        return *g_printer;
    if (!g_a4) {
        g_a4 = std::make_unique<TPrinter>(1240, 1754, 150);
        qAddPostRoutine(freeDefaultPrinter);
    }
    return *g_a4;
}

void SetPrinter(TPrinter *printer)
{
    // A null pointer brings the default page back.
    g_printer = printer;
}
