#pragma once
// The constraint helper: views placed by relations between their edges, centres and sizes (pins,
// centres, sizes, offsets, equal sizes, at-least and at-most bounds), resolved into frames by the
// superview's layout pass.
//
//   makeConstraints(view, [&](ConstraintMaker& make) {
//       make.left().right().equalTo(superview).inset(12);
//       make.top().equalTo(title, Attr::Bottom).offset(10);
//       make.height().equalTo(44);
//   });

#include <functional>
#include <memory>
#include <vector>

#include "Foundation/CGGeometry.hpp"

class UIView;
using UIViewPtr = std::shared_ptr<UIView>;

// Leading and trailing are left and right (the application's texts run left to right).
enum class LayoutAttribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY
};
using Attr = LayoutAttribute;

enum class LayoutRelation { LessThanOrEqual, Equal, GreaterThanOrEqual };

using LayoutPriority = float;
inline constexpr LayoutPriority LayoutPriorityRequired = 1000;
inline constexpr LayoutPriority LayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority LayoutPriorityDefaultLow = 250;

// One relation: firstItem.firstAttribute (relation) secondItem.secondAttribute × multiplier + constant.
// Without a second attribute the right side is the constant alone (sizes given as numbers); an edge
// or centre given as a number relates to the superview's same attribute.
struct LayoutConstraint {
    std::weak_ptr<UIView> firstItem;
    LayoutAttribute firstAttribute = LayoutAttribute::NotAnAttribute;
    LayoutRelation relation = LayoutRelation::Equal;
    std::weak_ptr<UIView> secondItem;
    LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
    CGFloat multiplier = 1;
    CGFloat constant = 0;
    LayoutPriority priority = LayoutPriorityRequired;
    bool installed = false;
    bool reported = false;  // a problem with it was logged already

    bool isConstantOnly() const { return secondAttribute == LayoutAttribute::NotAnAttribute; }
};
using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

// What one statement of a maker block builds: one or more attributes of the view related to the same
// target. Callers may keep it (shared_from_this) to change its offset later or to uninstall it.
class Constraint : public std::enable_shared_from_this<Constraint> {
public:
    explicit Constraint(std::weak_ptr<UIView> view) : view_(std::move(view)) {}

    // More attributes for the same relation (make.left().right()...).
    Constraint& left() { return add(Attr::Left); }
    Constraint& right() { return add(Attr::Right); }
    Constraint& top() { return add(Attr::Top); }
    Constraint& bottom() { return add(Attr::Bottom); }
    Constraint& leading() { return add(Attr::Leading); }
    Constraint& trailing() { return add(Attr::Trailing); }
    Constraint& width() { return add(Attr::Width); }
    Constraint& height() { return add(Attr::Height); }
    Constraint& centerX() { return add(Attr::CenterX); }
    Constraint& centerY() { return add(Attr::CenterY); }
    Constraint& edges();   // top, left, bottom, right
    Constraint& size();    // width, height
    Constraint& center();  // centerX, centerY

    // The relation. Against a view: its same attribute, or the one named. Against a number: a size
    // takes it as its value, an edge or centre as an offset from the superview's same attribute.
    // Against a size: width and height; against a point: the centre's offset from the superview's.
    Constraint& equalTo(const UIViewPtr& view, LayoutAttribute attribute = Attr::NotAnAttribute);
    Constraint& equalTo(CGFloat value);
    Constraint& equalTo(const CGSize& size);
    Constraint& equalTo(const CGPoint& point);
    Constraint& greaterThanOrEqualTo(const UIViewPtr& view, LayoutAttribute attribute = Attr::NotAnAttribute);
    Constraint& greaterThanOrEqualTo(CGFloat value);
    Constraint& greaterThanOrEqualTo(const CGSize& size);
    Constraint& lessThanOrEqualTo(const UIViewPtr& view, LayoutAttribute attribute = Attr::NotAnAttribute);
    Constraint& lessThanOrEqualTo(CGFloat value);
    Constraint& lessThanOrEqualTo(const CGSize& size);

    // Constants, also after installation (the superview then lays out again). offset sets every
    // attribute's constant as given; inset and insets move edges inwards (right and bottom negative).
    Constraint& offset(CGFloat value);
    Constraint& inset(CGFloat value);
    Constraint& insets(const UIEdgeInsets& insets);
    Constraint& sizeOffset(const CGSize& offset);
    Constraint& centerOffset(const CGPoint& offset);
    Constraint& multipliedBy(CGFloat multiplier);
    Constraint& dividedBy(CGFloat divider);
    Constraint& priority(LayoutPriority priority);
    Constraint& priorityLow() { return priority(LayoutPriorityDefaultLow); }
    Constraint& priorityHigh() { return priority(LayoutPriorityDefaultHigh); }

    // Takes the relations out of (or back into) the resolution.
    void uninstall();
    void install();

    const std::vector<LayoutConstraintPtr>& layoutConstraints() const { return atoms_; }

private:
    friend class ConstraintMaker;
    friend class ConstraintInstaller;
    Constraint& add(LayoutAttribute attribute);
    Constraint& relate(LayoutRelation relation, const UIViewPtr& view, LayoutAttribute attribute);
    Constraint& relateValue(LayoutRelation relation, CGFloat width, CGFloat height, bool isSize);
    void changed();

    std::weak_ptr<UIView> view_;
    std::vector<LayoutConstraintPtr> atoms_;
    bool related_ = false;
};
using ConstraintPtr = std::shared_ptr<Constraint>;

// Hands out the statements of one makeConstraints / updateConstraints / remakeConstraints block.
class ConstraintMaker {
public:
    explicit ConstraintMaker(const UIViewPtr& view) : view_(view) {}

    Constraint& left() { return start(Attr::Left); }
    Constraint& right() { return start(Attr::Right); }
    Constraint& top() { return start(Attr::Top); }
    Constraint& bottom() { return start(Attr::Bottom); }
    Constraint& leading() { return start(Attr::Leading); }
    Constraint& trailing() { return start(Attr::Trailing); }
    Constraint& width() { return start(Attr::Width); }
    Constraint& height() { return start(Attr::Height); }
    Constraint& centerX() { return start(Attr::CenterX); }
    Constraint& centerY() { return start(Attr::CenterY); }
    Constraint& edges();
    Constraint& size();
    Constraint& center();

    const std::vector<ConstraintPtr>& constraints() const { return constraints_; }

private:
    Constraint& start(LayoutAttribute attribute);

    std::weak_ptr<UIView> view_;
    std::vector<ConstraintPtr> constraints_;
};

// Adds the block's constraints to the view's. The view must be in a superview, which resolves them
// in its layout pass; without one, nothing is installed and the call is logged.
std::vector<ConstraintPtr> makeConstraints(const UIViewPtr& view,
                                           const std::function<void(ConstraintMaker&)>& block);
// As makeConstraints, but a relation the view already has (same attribute, relation, target,
// multiplier and priority) only takes the new constant.
std::vector<ConstraintPtr> updateConstraints(const UIViewPtr& view,
                                             const std::function<void(ConstraintMaker&)>& block);
// Drops every constraint of the view, then makes the block's.
std::vector<ConstraintPtr> remakeConstraints(const UIViewPtr& view,
                                             const std::function<void(ConstraintMaker&)>& block);
// Drops every constraint of the view.
void removeConstraints(const UIViewPtr& view);
// The installed relations of the view (for inspection).
std::vector<LayoutConstraintPtr> installedConstraints(const UIView& view);
