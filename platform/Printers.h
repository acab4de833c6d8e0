// TPrinter: the platform's printer. Its canvas draws one page at a time on
// an image of the page's size in printer pixels (at the printer's
// resolution, so a font's point size gives the same line height as on
// paper). Printer() is the one printer of the program, made on first use; a
// caller may put another in its place (SetPrinter, not owned).
#pragma once

#include "Canvas.h"

#include <QImage>
#include <QPainter>
#include <memory>

class TPrinter {
public:
    // A page of width x height printer pixels at dpi dots per inch.
    TPrinter(int width, int height, int dpi);
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;
    ~TPrinter();

    TCanvas &Canvas() { return *m_canvas; }
    int PageWidth() const { return m_page.width(); }
    int PageHeight() const { return m_page.height(); }
    int Dpi() const { return m_dpi; }
    // Starts a new, white page.
    void NewPage();
    // The page drawn so far (the painter is flushed first).
    QImage Page();

private:
    void begin();

    int m_dpi;
    QImage m_page;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<TCanvas> m_canvas;
};

// An A4 page at 150 dpi unless replaced.
TPrinter &Printer();
void SetPrinter(TPrinter *printer);
