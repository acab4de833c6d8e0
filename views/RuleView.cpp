/*
 * Fetches one course's rules text on demand and puts it in a memo. ShowRules records the wanted
 * course and sets Pending; showing the window, resizing the tool bar and the link's OnRules all
 * lead to UpdateRules as well. That method does nothing unless Pending is set, so extra calls cost
 * no fetch once the text has arrived.
 */
#include "RuleView.h"

#include "ClientThread.h"
#include "Aligns.h"
#include "Colors.h"
#include "DockingToolbars.h"
#include "FormLayout.h"
#include "Memos.h"
#include "Texts.h"

TFormRule *FormRule = nullptr;

TFormRule::TFormRule(QWidget *Owner)
    : QWidget(Owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Course rules"));
    SetClientSize(this, 171, 224);

    DockingToolbar = new TDockingToolbar(this);   // owned by this window
    DockingToolbar->SetEnableDocking(11);
    DockingToolbar->SetMargin(8);
    DockingToolbar->SetColor(clDlgWindow);
    DockingToolbar->resize(171, 224);

    MemoRules = new TMemo(DockingToolbar);
    SetAlign(MemoRules, alClient);   // left 8, bottom 8, 155 x 208: inside the margin
    MemoRules->SetReadOnly(true);
    MemoRules->SetScrollBars(ssVertical);
    MemoRules->SetWordWrap(false);
    MemoRules->SetParentFont(false);

    DockingToolbar->SetToolbarAlign(taRight);
    DockingToolbar->SetDockingState(dsDocked);
    DockingToolbar->OnResize = [this](TObject *Sender) { DockingToolbarOnResize(Sender); };

    FormRuleOnCreate(this);
}

TFormRule::~TFormRule()
{
    FormRuleOnDestroy(this);
    if (FormRule == this)
        FormRule = nullptr;
}

void TFormRule::FormRuleOnCreate(TObject *)
{
    // Client is used unchecked here, so it must exist first. The lambda captures this window, so
    // the destructor has to unbind it.
    Client->OnRules = [this](TObject *Sender) { UpdateRules(Sender); };
}

void TFormRule::FormRuleOnDestroy(TObject *)
{
    if (Client)
        Client->OnRules = nullptr;
}

void TFormRule::FormRuleOnShow(TObject *Sender)
{
    UpdateRules(Sender);
}

void TFormRule::DockingToolbarOnResize(TObject *Sender)
{
    UpdateRules(Sender);
}

void TFormRule::DockingToolbarOnDocking(TObject *)
{
    // bound to no event; it takes no part in the behaviour
}

void TFormRule::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    FormRuleOnShow(this);
}

void TFormRule::ShowRules(int32_t Group, int32_t Course)
{
    // The course is stored before the window is shown, because show() can reach UpdateRules
    // through showEvent and would otherwise fetch the previous course if that was still pending.
    RuleGroup = Group;
    RuleCourse = Course;
    ShowIfFloating();
    Pending = true;
    UpdateRules(this);
}

void TFormRule::ShowIfFloating()
{
    if (DockingToolbar->DockingState() != dsDocked)
        show();
}

bool TFormRule::RulesVisible() const
{
    const TRect r = MemoRules->ClientRect();
    // Top is the larger value in this rectangle: Top 208 with Bottom 0 passes, while equal edges
    // count as no area.
    if (!(r.Right > r.Left && r.Top > r.Bottom))
        return false;
    return DockingToolbar->DockingState() == dsDocked || isVisible();
}

void TFormRule::UpdateRules(TObject *)
{
    // A rules reply that the link hands over while the main window frees it
    // finds Client already nil: nothing to fetch from any more.
    if (!Client || !Pending || !RulesVisible())
        return;
    // On false Pending stays set, so the next OnRules, show or resize tries again.
    if (Client->GetRules(RuleGroup, RuleCourse, MemoRules->Lines())) {
        Pending = false;
        setWindowTitle(CutText(Client->GroupName(RuleGroup) + QStringLiteral(": ") +
                               Client->CourseName(RuleGroup, RuleCourse)));
    } else if (Client->ConnectionState() == 0) {
        // With connection state 0 the old course's caption and text go; in other states the
        // caption stays while waiting.
        setWindowTitle(QString());
        MemoRules->Lines().Clear();
    }
}

void TFormRule::ClearRules()
{
    MemoRules->Lines().Clear();
}
