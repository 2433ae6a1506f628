// The container of every window's views: the framework lays out, GTK only
// puts each child where it is told.
#include <algorithm>

#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

// One child's record, made by layoutAdd and freed by layoutRemove or layoutFinalize. The rectangle
// counts from the layout's corner, not from the window's.
struct TvLayoutChild {
  GtkWidget *widget;
  GdkRectangle rect;
};

// The parent struct has to stay first, as GObject casts between the two by address. GObject also
// zeroes a new instance, so the list starts empty and fixedSize starts off.
struct TvLayout {
  GtkContainer parent;
  GList *children;  // TvLayoutChild
  // Both stay at least 1: tv_layout_init starts them there and SetLayoutSize clamps what it is
  // given.
  int wantWidth, wantHeight;
  gboolean fixedSize;
};

struct TvLayoutClass {
  GtkContainerClass parent;
};

GType tv_layout_get_type();
G_DEFINE_TYPE(TvLayout, tv_layout, GTK_TYPE_CONTAINER)

TvLayout *asLayout(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, tv_layout_get_type(), TvLayout); }

TvLayoutChild *findChild(TvLayout *layout, GtkWidget *widget) {
  for (GList *item = layout->children; item; item = item->next) {
    auto *child = static_cast<TvLayoutChild *>(item->data);
    if (child->widget == widget) return child;
  }
  return nullptr;
}

// Without a GdkWindow of its own the layout shares its parent's, which is why layoutAllocate adds
// the layout's own position to each child's.
void tv_layout_init(TvLayout *layout) {
  gtk_widget_set_has_window(GTK_WIDGET(layout), FALSE);
  layout->wantWidth = layout->wantHeight = 1;
}

void layoutAdd(GtkContainer *container, GtkWidget *widget) {
  TvLayout *layout = asLayout(container);
  // The zeroed rectangle puts a child at the layout's corner, one pixel in size, until
  // PlaceInLayout fills it in.
  auto *child = g_new0(TvLayoutChild, 1);
  child->widget = widget;
  layout->children = g_list_append(layout->children, child);
  gtk_widget_set_parent(widget, GTK_WIDGET(container));
}

void layoutRemove(GtkContainer *container, GtkWidget *widget) {
  TvLayout *layout = asLayout(container);
  TvLayoutChild *child = findChild(layout, widget);
  if (!child) return;
  // This drops the layout's reference and may end the widget, so a caller that wants to keep it
  // holds its own, as moveView does. After this only the record is touched.
  gtk_widget_unparent(widget);
  layout->children = g_list_remove(layout->children, child);
  g_free(child);
}

// GTK draws and destroys a container's children through this walk, so a child left out would be
// neither shown nor released. The ignored flag asks for internal children, of which a layout has
// none.
void layoutForall(GtkContainer *container, gboolean, GtkCallback callback, gpointer data) {
  TvLayout *layout = asLayout(container);
  for (GList *item = layout->children; item;) {
    auto *child = static_cast<TvLayoutChild *>(item->data);
    item = item->next;  // the callback may remove the child
    callback(child->widget, data);
  }
}

// Children get the framework's rectangle even where it is below their minimum, but never less than
// 1 by 1. With the layout at (0, 24), a child at {10, 5, 0, 20} lands at (10, 29), 1 wide and 20
// high.
void layoutAllocate(GtkWidget *widget, GtkAllocation *allocation) {
  gtk_widget_set_allocation(widget, allocation);
  for (GList *item = asLayout(widget)->children; item; item = item->next) {
    auto *child = static_cast<TvLayoutChild *>(item->data);
    if (!gtk_widget_get_visible(child->widget)) continue;
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(child->widget, &minimum, nullptr);  // GTK wants to be asked first
    GtkAllocation place{allocation->x + child->rect.x, allocation->y + child->rect.y, std::max(1, child->rect.width),
                        std::max(1, child->rect.height)};
    gtk_widget_size_allocate(child->widget, &place);
  }
}

// The children's own sizes play no part. A wanted width of 400 gives natural 400 and minimum 1, so
// the user can shrink the window; with fixedSize both are 400.
void layoutWidth(GtkWidget *widget, int *minimum, int *natural) {
  TvLayout *layout = asLayout(widget);
  *natural = layout->wantWidth;
  *minimum = layout->fixedSize ? layout->wantWidth : 1;
}

void layoutHeight(GtkWidget *widget, int *minimum, int *natural) {
  TvLayout *layout = asLayout(widget);
  *natural = layout->wantHeight;
  *minimum = layout->fixedSize ? layout->wantHeight : 1;
}

// Frees the records alone: the widgets were let go when the container was destroyed, through
// layoutForall and layoutRemove.
void layoutFinalize(GObject *object) {
  g_list_free_full(asLayout(object)->children, g_free);
  G_OBJECT_CLASS(tv_layout_parent_class)->finalize(object);
}

void tv_layout_class_init(TvLayoutClass *layoutClass) {
  G_OBJECT_CLASS(layoutClass)->finalize = layoutFinalize;
  GtkWidgetClass *widgetClass = GTK_WIDGET_CLASS(layoutClass);
  widgetClass->size_allocate = layoutAllocate;
  widgetClass->get_preferred_width = layoutWidth;
  widgetClass->get_preferred_height = layoutHeight;
  GtkContainerClass *containerClass = GTK_CONTAINER_CLASS(layoutClass);
  containerClass->add = layoutAdd;
  containerClass->remove = layoutRemove;
  containerClass->forall = layoutForall;
}

}  // namespace

// The new widget carries a floating reference, which the container it is added to takes over.
GtkWidget *NewLayout() { return GTK_WIDGET(g_object_new(tv_layout_get_type(), nullptr)); }

// The first call for a widget adds it, later ones only move it. The new place takes effect when
// GTK next allocates the layout, not on return.
void PlaceInLayout(GtkWidget *layoutWidget, GtkWidget *widget, const Rect &rect) {
  TvLayout *layout = asLayout(layoutWidget);
  TvLayoutChild *child = findChild(layout, widget);
  if (!child) {
    gtk_container_add(GTK_CONTAINER(layoutWidget), widget);
    child = findChild(layout, widget);
    if (!child) return;  // GTK refuses a widget that has another parent
  }
  child->rect = {rect.x, rect.y, rect.width, rect.height};
  gtk_widget_queue_resize(layoutWidget);
}

// Only stores the size; a caller that needs a new layout pass queues it, as applyFrame does. A
// height of 20 less bars of 24 arrives as -4 and is kept as 1.
void SetLayoutSize(GtkWidget *layoutWidget, int width, int height) {
  TvLayout *layout = asLayout(layoutWidget);
  layout->wantWidth = std::max(1, width);
  layout->wantHeight = std::max(1, height);
}

// Gives the size after clamping, so applyFrame can resize the window from it without asking for
// zero.
Size LayoutSize(GtkWidget *layoutWidget) {
  const TvLayout *layout = asLayout(layoutWidget);
  return {layout->wantWidth, layout->wantHeight};
}

void SetLayoutFixed(GtkWidget *layoutWidget, bool fixed) { asLayout(layoutWidget)->fixedSize = fixed; }

}  // namespace talvenor::host::gtk
