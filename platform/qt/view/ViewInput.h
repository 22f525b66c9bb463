#pragma once

#include <cstdint>
#include <string>

namespace qv {

// What the windows and the control widgets tell the view, and all they know of it: the
// operator's input on a control (after which the control shows the model again) and what
// happened to a window. QtPanelView is the one implementation.
class ViewInput {
  public:
    virtual void commitValue(int panel, int control, std::int64_t value) = 0;
    virtual void commitText(int panel, int control, const std::string& text) = 0;
    virtual void commitTab(int panel, int control, int index) = 0;
    virtual void commitButton(int panel, int control) = 0;
    // A table's cell (row -1: a column) taken, and the cell the operator moved to.
    virtual void commitCell(int panel, int control, int row, int column) = 0;
    virtual void selectCell(int panel, int control, int row, int column) = 0;

    virtual void windowGeometryChanged(int panel) = 0;
    // The window's size changed: its tab controls end inside it.
    virtual void windowResized(int panel) = 0;
    virtual void windowZoomChanged(int panel) = 0;
    virtual void windowCloseRequested(int panel) = 0;
    virtual void panelRightDoubleClick(int panel) = 0;

  protected:
    ViewInput() = default;
    ~ViewInput() = default;
    ViewInput(const ViewInput&) = default;
    ViewInput& operator=(const ViewInput&) = default;
};

}  // namespace qv
