#include "tray_icon.h"

#include "host_state.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

// GtkStatusIcon is deprecated in GTK 3 but is the only XEmbed tray icon GTK offers;
// the desktops this runs on still host it.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace korvane {
namespace {

GdkPixbuf* pixbuf_from_rgba(const RgbaImage& image) {
  const std::size_t row_bytes = static_cast<std::size_t>(std::max(image.width, 0)) * 4;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < row_bytes * image.height) {
    // A malformed image shows as an empty icon rather than reading past its pixels.
    GdkPixbuf* empty = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, TRAY_ICON_SIZE, TRAY_ICON_SIZE);
    gdk_pixbuf_fill(empty, 0);
    return empty;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(rows + static_cast<std::size_t>(y) * stride, image.pixels.data() + y * row_bytes, row_bytes);
  }
  return pixbuf;
}

} // namespace

struct TrayIcon::Parts {
  GtkStatusIcon* icon = nullptr;
  GtkWidget* menu = nullptr;
  GdkPixbuf* normal = nullptr;
  GdkPixbuf* dimmed = nullptr;
  TrayActions actions;
};

namespace {

void open_cb(GtkWidget*, gpointer data) { static_cast<TrayActions*>(data)->open(); }
void quit_cb(GtkWidget*, gpointer data) { static_cast<TrayActions*>(data)->quit(); }
void icon_activate_cb(GtkStatusIcon*, gpointer data) { static_cast<TrayActions*>(data)->open(); }

void icon_popup_menu_cb(GtkStatusIcon* icon, guint button, guint activate_time, gpointer menu) {
  gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, activate_time);
}

GtkWidget* build_menu(TrayActions* actions) {
  GtkWidget* menu = gtk_menu_new();
  // The default item is drawn bold, as tray menus mark the action a click runs.
  GtkWidget* open_item = gtk_menu_item_new_with_label("");
  gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(open_item))), "<b>打开</b>");
  GtkWidget* quit_item = gtk_menu_item_new_with_label("退出");
  g_signal_connect(open_item, "activate", G_CALLBACK(open_cb), actions);
  g_signal_connect(quit_item, "activate", G_CALLBACK(quit_cb), actions);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), open_item);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit_item);
  gtk_widget_show_all(menu);
  return g_object_ref_sink(menu);
}

} // namespace

TrayIcon::TrayIcon(const RgbaImage& normal, const RgbaImage& dimmed, TrayActions actions) : parts_(std::make_unique<Parts>()) {
  parts_->actions = std::move(actions);
  parts_->normal = pixbuf_from_rgba(normal);
  parts_->dimmed = pixbuf_from_rgba(dimmed);
  parts_->menu = build_menu(&parts_->actions);
  parts_->icon = gtk_status_icon_new_from_pixbuf(parts_->normal);
  gtk_status_icon_set_name(parts_->icon, TRAY_NAME);
  gtk_status_icon_set_title(parts_->icon, TRAY_NAME);
  gtk_status_icon_set_tooltip_text(parts_->icon, TRAY_NAME);
  g_signal_connect(parts_->icon, "activate", G_CALLBACK(icon_activate_cb), &parts_->actions);
  g_signal_connect(parts_->icon, "popup-menu", G_CALLBACK(icon_popup_menu_cb), parts_->menu);
  gtk_status_icon_set_visible(parts_->icon, TRUE);
}

TrayIcon::~TrayIcon() {
  remove();
  g_object_unref(parts_->icon);
  gtk_widget_destroy(parts_->menu);
  g_object_unref(parts_->menu);
  g_object_unref(parts_->normal);
  g_object_unref(parts_->dimmed);
}

void TrayIcon::show_normal() { gtk_status_icon_set_from_pixbuf(parts_->icon, parts_->normal); }

void TrayIcon::show_dimmed() { gtk_status_icon_set_from_pixbuf(parts_->icon, parts_->dimmed); }

void TrayIcon::remove() { gtk_status_icon_set_visible(parts_->icon, FALSE); }

} // namespace korvane

G_GNUC_END_IGNORE_DEPRECATIONS
