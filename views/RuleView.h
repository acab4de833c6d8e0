// TFormRule: the rules window. It shows the rules text the server holds for
// the course selected in a group window, in a read-only memo inside a
// docking tool bar that is docked in the main window by default or floats in
// this window. There is one for the whole run, in the global FormRule; the
// main window creates it after the link object Client (whose OnRules it
// takes over) and it dies with the main window.
//
// The text is fetched only while the pane can be seen: a course whose text
// is not shown yet stays pending, and is fetched again when the pane is
// shown or resized and when the link reports a rules reply.
#pragma once

#include "Events.h"

#include <QWidget>
#include <cstdint>

class TDockingToolbar;
class TMemo;

class TFormRule : public QWidget, public TObject {
    Q_OBJECT
public:
    // Owner: the main window (a Qt parent; the rules window is a top-level
    // window of its own all the same). Client must exist.
    explicit TFormRule(QWidget *Owner = nullptr);
    ~TFormRule() override;

    // Shows the rules of a course; a closed floating window comes back.
    void ShowRules(int32_t Group, int32_t Course);
    // Empties the memo; caption and the pending course stay.
    void ClearRules();
    // Fetches and shows the pending rules when the pane can be seen; also
    // the handler of the link's OnRules.
    void UpdateRules(TObject *Sender);
    // The memo has a client area and the pane is docked or the window shown.
    bool RulesVisible() const;
    // Shows the window unless the tool bar is docked.
    void ShowIfFloating();

    // Handlers the layout binds.
    void FormRuleOnCreate(TObject *Sender);
    void FormRuleOnDestroy(TObject *Sender);
    void FormRuleOnShow(TObject *Sender);
    void DockingToolbarOnResize(TObject *Sender);
    // Declared by the layout's class, bound to no event.
    void DockingToolbarOnDocking(TObject *Sender);

    // Components, owned by the window.
    TDockingToolbar *DockingToolbar = nullptr;
    TMemo *MemoRules = nullptr;

    // The course whose rules are shown or wanted, and whether they are
    // still to be shown.
    int32_t RuleGroup = 0;
    int32_t RuleCourse = 0;
    bool Pending = false;

protected:
    void showEvent(QShowEvent *e) override;
};

// The program's one rules window; nil before the main window creates it
// and after it is destroyed.
extern TFormRule *FormRule;
