#pragma once
// UINib: a named recipe for a view, standing in for an interface file. A view class registers the
// factory under the nib's name once; collection and table views instantiate cells from it.

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIView.hpp"

class UINib;
using UINibPtr = std::shared_ptr<UINib>;

class UINib {
public:
    using Factory = std::function<UIViewPtr(const CGRect& frame)>;

    // What compiling the interface file into the bundle would do: makes the name loadable.
    static void registerNibNamed(const std::string& name, Factory factory);
    // nibWithNibName:bundle: (the main bundle); null when no nib of that name exists.
    static UINibPtr nibWithNibName(const std::string& name);

    const std::string& name() const { return name_; }
    // The nib's top-level view, made afresh.
    UIViewPtr instantiate(const CGRect& frame = CGRectZero) const;

    UINib(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}

private:
    std::string name_;
    Factory factory_;
};
