/*
 * Keeps the process's one first responder in a file-local raw pointer and hands touches up the
 * nextResponder chain until a responder overrides the method or the chain ends. Focus moves
 * through becomeFirstResponder, which needs the current holder's consent before the pointer
 * changes. The destructor clears the pointer, so it never outlives the object it names.
 */
#include "UIKit/UIResponder.hpp"

namespace {
UIResponder* gFirstResponder = nullptr;
}

UIResponder::~UIResponder() {
    if (gFirstResponder == this) gFirstResponder = nullptr;
}

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto* next = nextResponder()) next->touchesCancelled(touches, event);
}

bool UIResponder::becomeFirstResponder() {
    if (gFirstResponder == this) return true;
    if (!canBecomeFirstResponder()) return false;
    // The holder resigns through its virtual method, so an override can react or refuse; after a
    // refusal the focus stays where it was.
    if (gFirstResponder && !gFirstResponder->resignFirstResponder()) return false;
    gFirstResponder = this;
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (gFirstResponder != this) return true;
    if (!canResignFirstResponder()) return false;
    gFirstResponder = nullptr;
    return true;
}

bool UIResponder::isFirstResponder() const {
    return gFirstResponder == this;
}

UIResponder* UIResponder::currentFirstResponder() {
    return gFirstResponder;
}

void UIResponder::setCurrentFirstResponder(UIResponder* responder) {
    gFirstResponder = responder;
}
