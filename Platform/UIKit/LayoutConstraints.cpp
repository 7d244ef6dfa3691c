/*
 * Turns relations between a view's edges, centre and size and those of other views into bounds and
 * centres at layout time. A block fills a ConstraintMaker with Constraint objects, each a group of
 * single-attribute atoms, and ConstraintInstaller stores the atoms in an Entry held by a hook on
 * the superview. When that hook runs, a Resolver drops the entries of views that left and solves
 * the rest one axis at a time, in dependency order. Atoms are shared between the caller's
 * Constraint and the entry, so a later change of offset or priority reaches the next pass without
 * reinstalling.
 */
#include "UIKit/LayoutConstraints.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/SystemLog.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

namespace {

// Slack for spotting dependent rows and for testing bounds. Equalities are compared with a looser
// 1e-4, so rounding in computed edges does not count as a conflict.
constexpr double kEpsilon = 1e-6;

const char* attributeName(LayoutAttribute a) {
    switch (a) {
        case Attr::Left:
            return "left";
        case Attr::Right:
            return "right";
        case Attr::Top:
            return "top";
        case Attr::Bottom:
            return "bottom";
        case Attr::Leading:
            return "leading";
        case Attr::Trailing:
            return "trailing";
        case Attr::Width:
            return "width";
        case Attr::Height:
            return "height";
        case Attr::CenterX:
            return "centerX";
        case Attr::CenterY:
            return "centerY";
        default:
            return "none";
    }
}

// Logs at most one problem per constraint. The resolver runs again on every layout pass, so
// without the flag a lasting conflict would fill the log.
void report(LayoutConstraint& c, const char* problem) {
    if (c.reported) return;
    c.reported = true;
    SystemLog::write(std::string("LayoutConstraints: a ") + attributeName(c.firstAttribute) + " constraint " +
                     problem);
}

// Leading is always left here and trailing always right. The helpers below have no case for
// either, so attributes must pass through this before they are stored: rowOf would treat a raw
// Leading as a length.
LayoutAttribute normalized(LayoutAttribute a) {
    if (a == Attr::Leading) return Attr::Left;
    if (a == Attr::Trailing) return Attr::Right;
    return a;
}

bool isSizeAttribute(LayoutAttribute a) {
    return a == Attr::Width || a == Attr::Height;
}

enum Axis { X = 0, Y = 1 };

// The default takes in the horizontal attributes, width included.
Axis axisOf(LayoutAttribute a) {
    switch (a) {
        case Attr::Top:
        case Attr::Bottom:
        case Attr::CenterY:
        case Attr::Height:
            return Y;
        default:
            return X;
    }
}

// An axis in two unknowns, its start (min) and its length (size); each attribute is one row of
// a * min + b * size.
struct Row {
    double a, b;
};

// With min 40 and size 40, Right is 40 + 40 = 80 and CenterX is 40 + 0.5 * 40 = 60. Width and
// Height reach the default row, which ignores min.
Row rowOf(LayoutAttribute a) {
    switch (a) {
        case Attr::Left:
        case Attr::Top:
            return {1, 0};
        case Attr::Right:
        case Attr::Bottom:
            return {1, 1};
        case Attr::CenterX:
        case Attr::CenterY:
            return {1, 0.5};
        default:
            return {0, 1};
    }
}

// Reads from a finished rectangle the same quantity that rowOf expresses in unknowns; the two must
// agree for each attribute, or a view related to its neighbour would land elsewhere than the
// solver meant.
double valueOf(const CGRect& r, LayoutAttribute a) {
    switch (a) {
        case Attr::Left:
            return r.origin.x;
        case Attr::Right:
            return r.origin.x + r.size.width;
        case Attr::Top:
            return r.origin.y;
        case Attr::Bottom:
            return r.origin.y + r.size.height;
        case Attr::Width:
            return r.size.width;
        case Attr::Height:
            return r.size.height;
        case Attr::CenterX:
            return r.origin.x + r.size.width / 2;
        case Attr::CenterY:
            return r.origin.y + r.size.height / 2;
        default:
            return 0;
    }
}

// A view's rectangle as constraints see it: its untransformed size around its centre.
CGRect alignmentRect(const UIView& v) {
    const CGSize s = v.bounds().size;
    const CGPoint c = v.center();
    return {{c.x - s.width / 2, c.y - s.height / 2}, s};
}

// Two views share a tree exactly when this gives the same pointer for both. The argument must not
// be null.
const UIView* rootOf(const UIView* v) {
    while (v->superviewPtr()) v = v->superviewPtr();
    return v;
}

// Up to two independent rows with their right sides; later rows must agree with what is fixed.
class AxisSystem {
public:
    // False when the row contradicts the rows already taken.
    bool add(Row r, double rhs) {
        // Both unknowns are fixed, so the row can only be checked. A false result leaves the
        // system as it was, which is how earlier rows win over later ones.
        if (count_ == 2) return std::fabs(r.a * min_ + r.b * size_ - rhs) < 1e-4;
        if (count_ == 1) {
            // Zero when the two rows are multiples of each other, in which case they cannot fix
            // two unknowns.
            const double det = rows_[0].a * r.b - r.a * rows_[0].b;
            if (std::fabs(det) < kEpsilon) {
                // The same row again: it must ask for the same value.
                const double k = std::fabs(rows_[0].a) > kEpsilon ? r.a / rows_[0].a : r.b / rows_[0].b;
                return std::fabs(rhs - k * rhs_[0]) < 1e-4;
            }
            rows_[1] = r;
            rhs_[1] = rhs;
            count_ = 2;
            // Cramer's rule. Left = 10 gives row (1, 0) and right = 110 gives (1, 1): det is 1,
            // min is (10 * 1 - 110 * 0) / 1 = 10 and size is (1 * 110 - 1 * 10) / 1 = 100.
            min_ = (rhs_[0] * r.b - rhs * rows_[0].b) / det;
            size_ = (rows_[0].a * rhs - r.a * rhs_[0]) / det;
            return true;
        }
        rows_[0] = r;
        rhs_[0] = rhs;
        count_ = 1;
        return true;
    }
    // Number of independent rows taken, 0 to 2. min() and size() mean something only at 2; before
    // that they are still 0.
    int rank() const { return count_; }
    double min() const { return min_; }
    double size() const { return size_; }

private:
    Row rows_[2]{};
    double rhs_[2]{};
    int count_ = 0;
    double min_ = 0, size_ = 0;
};

// One constrained child and its atoms. The view is held weakly, so being constrained does not keep
// it alive.
struct Entry {
    std::weak_ptr<UIView> view;
    std::vector<LayoutConstraintPtr> constraints;
};

// The constraints of a superview's children, kept in a layout hook of the superview.
struct ResolverState {
    std::vector<Entry> entries;
};

void resolve(UIView& superview, ResolverState& state);

// A named type rather than a lambda, so that resolverOf can find it again among the superview's
// hooks by its type. Copies of the hook share one state through the pointer.
struct ResolverHook {
    std::shared_ptr<ResolverState> state;
    void operator()(UIView& superview) const {
        auto keep = state;  // the hook may be replaced while it runs
        resolve(superview, *keep);
    }
};

// Adds a hook only when none is found, which keeps one state per superview. With create false the
// result may be null, and callers that only look up or remove must check for it.
std::shared_ptr<ResolverState> resolverOf(UIView& superview, bool create) {
    for (auto& hook : superview.layoutHooks)
        if (auto* r = hook.target<ResolverHook>()) return r->state;
    if (!create) return nullptr;
    auto state = std::make_shared<ResolverState>();
    superview.layoutHooks.push_back(ResolverHook{state});
    return state;
}

// An expired entry locks to null and so never matches a live view, even one allocated at the same
// address.
Entry* entryOf(ResolverState& state, const UIView& view) {
    for (auto& e : state.entries)
        if (e.view.lock().get() == &view) return &e;
    return nullptr;
}

// The reference lasts only until entries next grows or is erased from.
Entry& entryFor(ResolverState& state, const UIViewPtr& view) {
    if (auto* e = entryOf(state, *view)) return *e;
    state.entries.push_back({view, {}});
    return state.entries.back();
}

// What one constrained view contributes to a pass.
struct Node {
    // Not owning; it is valid for the length of a pass because the constructor has just found the
    // view among the superview's children.
    UIView* view = nullptr;
    std::vector<LayoutConstraintPtr> axis[2];
    // An axis without constraints starts out resolved: nothing waits for it and its current frame
    // is used.
    bool resolved[2] = {true, true};
};

// One layout pass over one superview. The constructor prunes the entries and builds the nodes,
// then run solves them; nodes_ does not change size after construction, so pointers into it hold
// during run.
class Resolver {
public:
    Resolver(UIView& superview, ResolverState& state) : superview_(superview) {
        // Children that left (or died) take their constraints with them.
        std::erase_if(state.entries, [&](Entry& e) {
            // A child taken out and put back into the same superview before the pass still passes
            // this test and keeps its constraints.
            auto v = e.view.lock();
            const bool gone = !v || v->superviewPtr() != &superview;
            if (gone)
                for (auto& c : e.constraints) c->installed = false;
            return gone;
        });
        for (auto& e : state.entries) {
            Node n;
            n.view = e.view.lock().get();
            for (auto& c : e.constraints) {
                if (!c->installed) continue;
                const Axis ax = axisOf(c->firstAttribute);
                n.axis[ax].push_back(c);
                n.resolved[ax] = false;
            }
            // A position is stored instead of a pointer, because nodes_ may reallocate while this
            // loop fills it.
            index_[n.view] = nodes_.size();
            nodes_.push_back(std::move(n));
        }
    }

    void run() {
        // Each solve marks one axis resolved and none is ever reopened, so the loops end after at
        // most two solves per node. X is tried before Y, so when both are free a wrapping label
        // has its new width before its height is measured.
        for (;;) {
            for (bool progress = true; progress;) {
                progress = false;
                for (auto& n : nodes_)
                    for (int ax : {X, Y})
                        if (!n.resolved[ax] && blockers(n, Axis(ax)).empty()) {
                            solve(n, Axis(ax));
                            progress = true;
                        }
            }
            // What is left waits on itself in a circle: one axis of it resolves against the frames as
            // they are, which may free the rest.
            Node* stuck = nullptr;
            // Example: A.left follows B.right and B.left follows A.right. A's horizontal axis is
            // solved from B's present frame, then the next sweep finds B free and places it
            // against the new A.
            Axis axis = X;
            for (auto& n : nodes_)
                for (int ax : {X, Y})
                    if (!stuck && !n.resolved[ax]) {
                        stuck = &n;
                        axis = Axis(ax);
                    }
            if (!stuck) return;
            for (LayoutConstraint* c : blockers(*stuck, axis))
                report(*c, "is part of a circular dependency; it resolves against current frames");
            solve(*stuck, axis);
        }
    }

private:
    // The view a constraint relates to, when it is usable here; null for a constant.
    UIView* target(LayoutConstraint& c, bool* usable) {
        *usable = true;
        if (c.isConstantOnly()) return nullptr;
        auto second = c.secondItem.lock();
        if (!second) {
            report(c, "relates to a view that no longer exists");
            *usable = false;
            return nullptr;
        }
        // Without a common root there is no way to convert the other view's rectangle into the
        // superview's coordinates.
        if (second.get() != &superview_ && rootOf(second.get()) != rootOf(&superview_)) {
            report(c, "relates to a view outside the superview's tree");
            *usable = false;
            return nullptr;
        }
        return second.get();
    }

    // The constraints of an axis that wait on an axis not resolved yet.
    std::vector<LayoutConstraint*> blockers(const Node& n, Axis ax) {
        std::vector<LayoutConstraint*> waiting;
        for (auto& c : n.axis[ax]) {
            bool usable = false;
            UIView* second = target(*c, &usable);
            // A null target is either a constant or an unusable relation, and neither can hold up
            // an axis. The superview's own bounds are input to the pass, so they are ready from
            // the start.
            if (!second || second == &superview_) continue;
            auto it = index_.find(second);
            // Views without an entry here, such as a nephew or an unconstrained sibling, are not
            // moved by this pass, so their present geometry is used as it is.
            if (it == index_.end()) continue;
            const Node& other = nodes_[it->second];
            const Axis needed = axisOf(c->secondAttribute);
            // Waiting on itself would never end, so such a relation reads the current frame.
            // Height related to the view's own width is a different case: it does wait, until the
            // horizontal axis is solved.
            if (&other == &n && needed == ax) continue;  // a relation to itself on the same axis
            if (!other.resolved[needed]) waiting.push_back(c.get());
        }
        return waiting;
    }

    // The right side of a constraint in the superview's coordinates.
    bool rightSide(LayoutConstraint& c, double* out) {
        // False means that the relation cannot be used and the constraint is skipped for this
        // pass; target has then logged the reason.
        bool usable = false;
        UIView* second = target(c, &usable);
        if (!usable) return false;
        if (!second) {
            *out = c.constant;
            return true;
        }
        // Siblings use alignmentRect so that a transform on them does not shift what is aligned to
        // them. Views deeper or higher in the tree are converted into the superview's space. The
        // multiplier scales the coordinate before the constant is added: an edge at 200 with 0.5
        // and 10 gives 110.
        CGRect rect;
        if (second == &superview_)
            rect = superview_.bounds();
        else if (second->superviewPtr() == &superview_)
            rect = alignmentRect(*second);
        else
            rect = second->convertRectToView(second->bounds(), &superview_);
        *out = valueOf(rect, c.secondAttribute) * c.multiplier + c.constant;
        return true;
    }

    // The length a view has of itself on an axis, or a negative number.
    static double intrinsicLength(const UIView& v, Axis ax) {
        // Negative lengths mean no natural size and are ignored by solve. The height is tested
        // before the label case, so a label reporting none is not measured.
        const CGSize intrinsic = v.intrinsicContentSize();
        if (ax == X) return intrinsic.width;
        if (intrinsic.height < 0) return -1;
        // A wrapping label's height follows the width it got.
        if (auto* label = dynamic_cast<const UILabel*>(&v); label && label->numberOfLines() != 1)
            return label->sizeThatFits({v.bounds().size.width, 0}).height;
        return intrinsic.height;
    }

    // Finds min and size for one axis by feeding rows to an AxisSystem from strongest to weakest.
    // Weak rows only fill what stronger ones left open, so the current frame decides just the
    // unknowns no constraint or intrinsic size settles.
    void solve(Node& n, Axis ax) {
        // Set before the early return below, since run would otherwise pick the same axis again
        // for ever.
        n.resolved[ax] = true;
        struct Term {
            LayoutConstraintPtr c;
            double rhs;
        };
        std::vector<Term> equal, optionalEqual, bounds;
        for (auto& c : n.axis[ax]) {
            double rhs = 0;
            if (!rightSide(*c, &rhs)) continue;
            if (c->relation != LayoutRelation::Equal)
                bounds.push_back({c, rhs});
            else if (c->priority >= LayoutPriorityRequired)
                equal.push_back({c, rhs});
            else
                optionalEqual.push_back({c, rhs});
        }
        if (equal.empty() && optionalEqual.empty() && bounds.empty()) return;
        // Higher priority first, and the stable sort keeps installation order among equals, so the
        // earlier of two equally strong constraints wins.
        std::stable_sort(optionalEqual.begin(), optionalEqual.end(),
                         [](const Term& a, const Term& b) { return a.c->priority > b.c->priority; });
        std::stable_sort(bounds.begin(), bounds.end(),
                         [](const Term& a, const Term& b) { return a.c->priority > b.c->priority; });

        const CGRect current = alignmentRect(*n.view);
        const double currentMin = ax == X ? current.origin.x : current.origin.y;
        const double currentSize = ax == X ? current.size.width : current.size.height;
        const double intrinsic = intrinsicLength(*n.view, ax);

        // Bounds that the solution broke join as equalities at their limit, one at a time.
        std::vector<const Term*> active;
        // Each bound joins at most once, which limits the loop to one round more than there are
        // bounds, even when a joined bound still cannot be met.
        std::vector<bool> tried(bounds.size(), false);
        AxisSystem sys;
        for (;;) {
            // Rebuilt from nothing each round, because a bound that joins has to come before the
            // optional rows already added. With left = 10, current width 200 and width <= 150,
            // round one gives 200 and breaks the bound; round two adds width = 150 ahead of the
            // fallbacks and gives 10 and 150.
            sys = AxisSystem();
            for (auto& t : equal)
                if (!sys.add(rowOf(t.c->firstAttribute), t.rhs))
                    report(*t.c, "conflicts with other constraints and is left out");
            for (const Term* t : active)
                if (!sys.add(rowOf(t->c->firstAttribute), t->rhs) && t->c->priority >= LayoutPriorityRequired)
                    report(*t->c, "cannot be satisfied and is left out");
            // A refusal here is not logged: giving way to stronger rows is what an optional
            // constraint is for.
            for (auto& t : optionalEqual) sys.add(rowOf(t.c->firstAttribute), t.rhs);
            if (intrinsic >= 0) sys.add({0, 1}, intrinsic);
            // These two always bring the rank to 2. Size comes first, so a view with one fixed
            // edge keeps its length and moves, instead of stretching from its old start.
            if (sys.rank() < 2) sys.add({0, 1}, currentSize);
            if (sys.rank() < 2) sys.add({1, 0}, currentMin);

            const Term* broken = nullptr;
            for (std::size_t i = 0; i < bounds.size() && !broken; ++i) {
                if (tried[i]) continue;
                const Row r = rowOf(bounds[i].c->firstAttribute);
                const double value = r.a * sys.min() + r.b * sys.size();
                const bool ok = bounds[i].c->relation == LayoutRelation::GreaterThanOrEqual
                                    ? value >= bounds[i].rhs - kEpsilon
                                    : value <= bounds[i].rhs + kEpsilon;
                if (!ok) {
                    tried[i] = true;
                    broken = &bounds[i];
                }
            }
            if (!broken) break;
            active.push_back(broken);
        }

        // Crossed edges would give a negative length: left 100 and right 60 solve to -40, which
        // becomes a width of 0 at 100.
        const double size = std::max(0.0, sys.size());
        const double min = sys.min();
        CGRect b = n.view->bounds();
        CGPoint c = n.view->center();
        if (ax == X) {
            b.size.width = size;
            // The view stores a centre, so min 40 and size 40 become 60. Only this axis of bounds
            // and centre is changed; the other keeps its value and the bounds origin is preserved.
            c.x = min + size / 2;
        } else {
            b.size.height = size;
            c.y = min + size / 2;
        }
        if (b.size != n.view->bounds().size) n.view->setBounds(b);
        if (c != n.view->center()) n.view->setCenter(c);
    }

    UIView& superview_;
    std::vector<Node> nodes_;
    std::map<const UIView*, std::size_t> index_;
};

void resolve(UIView& superview, ResolverState& state) {
    Resolver(superview, state).run();
}

// Marks the superview and not the view itself, as the resolver hook sits on the superview.
void markForLayout(const std::weak_ptr<UIView>& view) {
    if (auto v = view.lock())
        if (UIView* parent = v->superviewPtr()) parent->setNeedsLayout();
}

// Everything but the constant must match. An update with another multiplier or priority therefore
// finds no partner and is added beside the old constraint.
bool similar(const LayoutConstraint& a, const LayoutConstraint& b) {
    return a.firstAttribute == b.firstAttribute && a.relation == b.relation &&
           a.secondItem.lock() == b.secondItem.lock() && a.secondAttribute == b.secondAttribute &&
           a.multiplier == b.multiplier && a.priority == b.priority;
}

// Make adds to what is installed, Update changes the constant of a similar constraint or adds, and
// Remake removes the view's constraints before the block runs.
enum class Mode { Make, Update, Remake };

}  // namespace

// The shared path behind make, update and remake. Its result holds each Constraint the block
// started, including those left out for want of a relation.
class ConstraintInstaller {
public:
    static std::vector<ConstraintPtr> install(const UIViewPtr& view,
                                              const std::function<void(ConstraintMaker&)>& block, Mode mode) {
        if (!view) return {};
        UIView* superview = view->superviewPtr();
        if (!superview) {
            SystemLog::write("LayoutConstraints: a view without a superview cannot be constrained");
            return {};
        }
        if (mode == Mode::Remake) removeConstraints(view);
        ConstraintMaker maker(view);
        if (block) block(maker);
        // Looked up after the block has run: a block that constrains a sibling may grow the
        // entries and would leave an earlier reference dangling.
        Entry& entry = entryFor(*resolverOf(*superview, true), view);
        for (auto& constraint : maker.constraints()) {
            if (!constraint->related_) {
                SystemLog::write("LayoutConstraints: a constraint without a relation is ignored");
                continue;
            }
            for (auto& atom : constraint->atoms_) {
                if (mode == Mode::Update) {
                    // For an installed width = 100, an update to width = 120 finds that atom and
                    // only its constant changes. The search also sees atoms added earlier in this
                    // call.
                    auto it =
                        std::find_if(entry.constraints.begin(), entry.constraints.end(),
                                     [&](const LayoutConstraintPtr& old) { return similar(*old, *atom); });
                    if (it != entry.constraints.end()) {
                        (*it)->constant = atom->constant;
                        atom = *it;  // the caller's handle now changes the installed relation
                        continue;
                    }
                }
                atom->installed = true;
                entry.constraints.push_back(atom);
            }
        }
        superview->setNeedsLayout();
        return maker.constraints();
    }
};

// Constraint

Constraint& Constraint::add(LayoutAttribute attribute) {
    // The relation is copied into the atoms present when it is made, so a later attribute would
    // have none.
    if (related_) {
        SystemLog::write(std::string("LayoutConstraints: attribute ") + attributeName(attribute) +
                         " added after the relation is ignored");
        return *this;
    }
    auto atom = std::make_shared<LayoutConstraint>();
    atom->firstItem = view_;
    atom->firstAttribute = normalized(attribute);
    atoms_.push_back(std::move(atom));
    return *this;
}

Constraint& Constraint::edges() {
    return top().left().bottom().right();
}
Constraint& Constraint::size() {
    return width().height();
}
Constraint& Constraint::center() {
    return centerX().centerY();
}

// Without an explicit attribute each atom pairs with its own kind, so edges() against a view ties
// top to top and left to left. An explicit one is used for the whole group.
Constraint& Constraint::relate(LayoutRelation relation, const UIViewPtr& view, LayoutAttribute attribute) {
    related_ = true;
    if (!view) {
        SystemLog::write("LayoutConstraints: a relation to no view is ignored");
        // related_ stays true, so the installer finds an empty group and does not log a second
        // message.
        atoms_.clear();
        return *this;
    }
    for (auto& atom : atoms_) {
        atom->relation = relation;
        atom->secondItem = view;
        atom->secondAttribute =
            attribute == Attr::NotAnAttribute ? atom->firstAttribute : normalized(attribute);
    }
    return *this;
}

// Size attributes take the value as a plain length. Edges and centres need a reference, so they
// relate to the same attribute of the superview with the value as offset: with a multiplier of 1,
// right = -20 in a 320 wide superview is 300.
Constraint& Constraint::relateValue(LayoutRelation relation, CGFloat x, CGFloat y, bool isSizeOrPoint) {
    related_ = true;
    auto owner = view_.lock();
    UIViewPtr superview = owner ? owner->superview() : nullptr;
    std::erase_if(atoms_, [&](const LayoutConstraintPtr& atom) {
        atom->relation = relation;
        const LayoutAttribute a = atom->firstAttribute;
        const bool vertical = axisOf(a) == Y;
        if (isSizeAttribute(a)) {
            atom->constant = vertical ? y : x;
            return false;
        }
        // A point moves a centre; a plain number moves any edge or centre.
        if (isSizeOrPoint && a != Attr::CenterX && a != Attr::CenterY) {
            SystemLog::write(std::string("LayoutConstraints: a ") + attributeName(a) +
                             " constraint cannot take a size or point");
            return true;
        }
        // Without a superview an edge or centre has nothing to be measured from, so the atom is
        // dropped.
        if (!superview) return true;
        atom->secondItem = superview;
        atom->secondAttribute = a;
        atom->constant = vertical ? y : x;
        return false;
    });
    return *this;
}

Constraint& Constraint::equalTo(const UIViewPtr& view, LayoutAttribute attribute) {
    return relate(LayoutRelation::Equal, view, attribute);
}
Constraint& Constraint::equalTo(CGFloat value) {
    return relateValue(LayoutRelation::Equal, value, value, false);
}
Constraint& Constraint::equalTo(const CGSize& size) {
    return relateValue(LayoutRelation::Equal, size.width, size.height, true);
}
Constraint& Constraint::equalTo(const CGPoint& point) {
    return relateValue(LayoutRelation::Equal, point.x, point.y, true);
}
Constraint& Constraint::greaterThanOrEqualTo(const UIViewPtr& view, LayoutAttribute attribute) {
    return relate(LayoutRelation::GreaterThanOrEqual, view, attribute);
}
Constraint& Constraint::greaterThanOrEqualTo(CGFloat value) {
    return relateValue(LayoutRelation::GreaterThanOrEqual, value, value, false);
}
Constraint& Constraint::greaterThanOrEqualTo(const CGSize& size) {
    return relateValue(LayoutRelation::GreaterThanOrEqual, size.width, size.height, true);
}
Constraint& Constraint::lessThanOrEqualTo(const UIViewPtr& view, LayoutAttribute attribute) {
    return relate(LayoutRelation::LessThanOrEqual, view, attribute);
}
Constraint& Constraint::lessThanOrEqualTo(CGFloat value) {
    return relateValue(LayoutRelation::LessThanOrEqual, value, value, false);
}
Constraint& Constraint::lessThanOrEqualTo(const CGSize& size) {
    return relateValue(LayoutRelation::LessThanOrEqual, size.width, size.height, true);
}

// Replaces the constant and does not add to it: equalTo(20) followed by offset(5) leaves 5.
Constraint& Constraint::offset(CGFloat value) {
    for (auto& atom : atoms_) atom->constant = value;
    changed();
    return *this;
}

Constraint& Constraint::inset(CGFloat value) {
    return insets({value, value, value, value});
}

// Positive insets point inward, hence the negated right and bottom: an inset of 16 from a right
// edge at 320 gives 304. Sizes and centres in the group are left alone.
Constraint& Constraint::insets(const UIEdgeInsets& insets) {
    for (auto& atom : atoms_) {
        switch (atom->firstAttribute) {
            case Attr::Left:
                atom->constant = insets.left;
                break;
            case Attr::Top:
                atom->constant = insets.top;
                break;
            case Attr::Right:
                atom->constant = -insets.right;
                break;
            case Attr::Bottom:
                atom->constant = -insets.bottom;
                break;
            default:
                break;
        }
    }
    changed();
    return *this;
}

Constraint& Constraint::sizeOffset(const CGSize& offset) {
    for (auto& atom : atoms_) {
        if (atom->firstAttribute == Attr::Width) atom->constant = offset.width;
        if (atom->firstAttribute == Attr::Height) atom->constant = offset.height;
    }
    changed();
    return *this;
}

Constraint& Constraint::centerOffset(const CGPoint& offset) {
    for (auto& atom : atoms_) {
        if (atom->firstAttribute == Attr::CenterX) atom->constant = offset.x;
        if (atom->firstAttribute == Attr::CenterY) atom->constant = offset.y;
    }
    changed();
    return *this;
}

// Affects only the referenced attribute's share of the result; the constant is added unscaled.
Constraint& Constraint::multipliedBy(CGFloat multiplier) {
    for (auto& atom : atoms_) atom->multiplier = multiplier;
    changed();
    return *this;
}

Constraint& Constraint::dividedBy(CGFloat divider) {
    if (divider == 0) {
        SystemLog::write("LayoutConstraints: division by zero is ignored");
        return *this;
    }
    return multipliedBy(1 / divider);
}

// Values at or above LayoutPriorityRequired end up as required, which moves an equality into the
// group whose conflicts are logged.
Constraint& Constraint::priority(LayoutPriority priority) {
    for (auto& atom : atoms_) atom->priority = std::clamp(priority, 1.0f, LayoutPriorityRequired);
    changed();
    return *this;
}

// One installed atom is enough, as the whole group belongs to the same view. Before installation
// there is nothing to lay out, and install asks for layout itself.
void Constraint::changed() {
    for (auto& atom : atoms_)
        if (atom->installed) return markForLayout(view_);
}

// Atoms are matched by pointer, so similar constraints made elsewhere stay. The group keeps its
// atoms and install can put them back. The view keeps its last frame until something else moves
// it.
void Constraint::uninstall() {
    auto view = view_.lock();
    UIView* superview = view ? view->superviewPtr() : nullptr;
    if (!superview) return;
    auto state = resolverOf(*superview, false);
    Entry* entry = state ? entryOf(*state, *view) : nullptr;
    if (!entry) return;
    std::erase_if(entry->constraints, [&](const LayoutConstraintPtr& c) {
        const bool mine = std::find(atoms_.begin(), atoms_.end(), c) != atoms_.end();
        if (mine) c->installed = false;
        return mine;
    });
    superview->setNeedsLayout();
}

// Uses the superview the view has now, which may differ from the one at creation. Atoms already in
// the entry are skipped, so repeated calls add no duplicates.
void Constraint::install() {
    auto view = view_.lock();
    UIView* superview = view ? view->superviewPtr() : nullptr;
    if (!superview || !related_) return;
    Entry& entry = entryFor(*resolverOf(*superview, true), view);
    for (auto& atom : atoms_) {
        if (std::find(entry.constraints.begin(), entry.constraints.end(), atom) != entry.constraints.end())
            continue;
        atom->installed = true;
        entry.constraints.push_back(atom);
    }
    superview->setNeedsLayout();
}

// ConstraintMaker

Constraint& ConstraintMaker::start(LayoutAttribute attribute) {
    // Each chain begun on the maker gets its own Constraint. The vector holds shared pointers, so
    // the returned reference survives later growth.
    constraints_.push_back(std::make_shared<Constraint>(view_));
    return constraints_.back()->add(attribute);
}

Constraint& ConstraintMaker::edges() {
    // Only the first attribute goes through start; the rest chain on the returned Constraint, so
    // the four edges share one relation.
    return start(Attr::Top).left().bottom().right();
}
Constraint& ConstraintMaker::size() {
    return start(Attr::Width).height();
}
Constraint& ConstraintMaker::center() {
    return start(Attr::CenterX).centerY();
}

// Entry points

std::vector<ConstraintPtr> makeConstraints(const UIViewPtr& view,
                                           const std::function<void(ConstraintMaker&)>& block) {
    return ConstraintInstaller::install(view, block, Mode::Make);
}

std::vector<ConstraintPtr> updateConstraints(const UIViewPtr& view,
                                             const std::function<void(ConstraintMaker&)>& block) {
    return ConstraintInstaller::install(view, block, Mode::Update);
}

std::vector<ConstraintPtr> remakeConstraints(const UIViewPtr& view,
                                             const std::function<void(ConstraintMaker&)>& block) {
    return ConstraintInstaller::install(view, block, Mode::Remake);
}

// Clears only what positions this view. Constraints of siblings that refer to it stay installed.
void removeConstraints(const UIViewPtr& view) {
    UIView* superview = view ? view->superviewPtr() : nullptr;
    if (!superview) return;
    auto state = resolverOf(*superview, false);
    if (!state) return;
    // The view is known to be non-null here, so expired entries do not match and wait for the next
    // pass to prune them.
    std::erase_if(state->entries, [&](Entry& e) {
        if (e.view.lock() != view) return false;
        for (auto& c : e.constraints) c->installed = false;
        return true;
    });
    superview->setNeedsLayout();
}

// Returns a copy of the list whose elements are the installed atoms themselves. It is empty for a
// view without a superview or without constraints.
std::vector<LayoutConstraintPtr> installedConstraints(const UIView& view) {
    UIView* superview = view.superviewPtr();
    if (!superview) return {};
    auto state = resolverOf(*superview, false);
    Entry* entry = state ? entryOf(*state, view) : nullptr;
    return entry ? entry->constraints : std::vector<LayoutConstraintPtr>{};
}
