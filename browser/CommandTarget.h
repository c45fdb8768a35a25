#pragma once

namespace halvane
{
// A pane that carries commands of its own: the frame offers it every command
// that the frame itself does not handle, whichever pane has the focus.
class CCommandTarget
{
public:
    virtual ~CCommandTarget() = default;
    // True when the pane carried the command out.
    virtual bool OnCommand(int id) = 0;
    // True when the pane handles the command; then enabled and checked say
    // how its button and menu item show.
    virtual bool OnUpdateCommand(int id, bool& enabled, bool& checked) const = 0;
};
}
