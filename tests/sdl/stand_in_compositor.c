/* A stand-in Wayland compositor for the cases a real one never gives, on
   libwayland-server: wl_compositor, wl_shm (XRGB8888 and ARGB8888, and RGB565
   with --rgb565), xdg_wm_base and a wl_seat with a keyboard, a pointer and
   touch. It serves one client at a time: each commit's buffer is released and
   its frame callbacks answered at once (with --hold, a buffer is kept until
   the next commit's, as compositors that show the client's buffer keep it).
   Once the client's first buffer is committed, or with --when-titled TITLE
   once its toplevel's title is TITLE, the script (--script FILE) is played, a
   line each:
     key CODE down|up          a key by its evdev code
     mods DEPRESSED            the modifiers' mask held
     touch down|motion ID X Y  a finger on the client's surface, then a frame
     touch up ID
     touch cancel ID           every finger taken by the compositor
     sleep MS                  the next lines that much later
     quit                      the compositor ends, closing the client's socket
   and "played" said on standard output after the last. SIGTERM ends it too.
   Options: --keymap garbage (text that is no keymap, instead of the US keymap
   compiled by libxkbcommon), --shot PPM (each committed buffer written as a
   picture), --count (at the end of each client that committed a buffer,
   "commits N": how many commits of it had one). On standard output: "buffer
   WxH FORMAT" for each buffer of a size or format not seen before.
   Usage: stand_in_compositor SOCKET_NAME [OPTIONS] (under XDG_RUNTIME_DIR) */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include "xdg-shell-server-protocol.h"

static struct wl_display* display;
static const char* keymap_kind = "us";
static const char* shot_path;
static const char* start_title;
static int count;
static int hold;
static struct wl_resource* held;

/* The held buffer, forgotten when the client destroys it */
static void held_gone(struct wl_listener* listener, void* data) {
    (void)data;
    wl_list_remove(&listener->link);
    held = NULL;
}
static struct wl_listener held_listener = {.notify = held_gone};

static void hold_buffer(struct wl_resource* buffer) {
    if (held == buffer)
        return;
    if (held) {
        wl_list_remove(&held_listener.link);
        wl_buffer_send_release(held);
    }
    held = buffer;
    wl_resource_add_destroy_listener(buffer, &held_listener);
}
static FILE* script;
static struct wl_event_source* script_timer;
static int script_started;
static long commits;
static uint32_t serial;

/* The one client's objects */
static struct wl_resource *surface, *xdg_surface_res, *toplevel, *keyboard, *pointer, *touch;
static struct wl_resource* pending_buffer;
static struct wl_list frames; /* wl_callback resources, by their links */
static int configured;
static int32_t last_w, last_h;
static uint32_t last_format = UINT32_MAX;

static void fail(const char* what) {
    fprintf(stderr, "stand_in_compositor: %s\n", what);
    exit(1);
}

static void destroy_request(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

/* The keymap, in a file the client maps */
static void send_keymap(struct wl_resource* kb) {
    char* text;
    if (strcmp(keymap_kind, "garbage") == 0) {
        text = strdup("xkb_keymap { this is no keymap at all ]]] ;;; }\n");
    } else {
        struct xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        struct xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
        struct xkb_keymap* km = ctx ? xkb_keymap_new_from_names(ctx, &us, 0) : NULL;
        if (!km)
            fail("the US keymap does not compile");
        text = xkb_keymap_get_as_string(km, XKB_KEYMAP_FORMAT_TEXT_V1);
        xkb_keymap_unref(km);
        xkb_context_unref(ctx);
    }
    size_t size = strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size)
        fail("no file for the keymap");
    free(text);
    wl_keyboard_send_keymap(kb, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
}

/* wl_seat's devices */
static void pointer_set_cursor(struct wl_client* c, struct wl_resource* r, uint32_t s,
                               struct wl_resource* surf, int32_t x, int32_t y) {
    (void)c, (void)r, (void)s, (void)surf, (void)x, (void)y;
}
static const struct wl_pointer_interface pointer_impl = {pointer_set_cursor, destroy_request};
static const struct wl_keyboard_interface keyboard_impl = {destroy_request};
static const struct wl_touch_interface touch_impl = {destroy_request};

static void forget(struct wl_resource* resource) {
    if (resource == keyboard)
        keyboard = NULL;
    if (resource == pointer)
        pointer = NULL;
    if (resource == touch)
        touch = NULL;
}

static void seat_get_pointer(struct wl_client* c, struct wl_resource* seat, uint32_t id) {
    pointer = wl_resource_create(c, &wl_pointer_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(pointer, &pointer_impl, NULL, forget);
}
static void seat_get_keyboard(struct wl_client* c, struct wl_resource* seat, uint32_t id) {
    keyboard = wl_resource_create(c, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(keyboard, &keyboard_impl, NULL, forget);
    send_keymap(keyboard);
}
static void seat_get_touch(struct wl_client* c, struct wl_resource* seat, uint32_t id) {
    touch = wl_resource_create(c, &wl_touch_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(touch, &touch_impl, NULL, forget);
}
static const struct wl_seat_interface seat_impl = {seat_get_pointer, seat_get_keyboard,
                                                   seat_get_touch, destroy_request};

static void bind_seat(struct wl_client* c, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* seat = wl_resource_create(c, &wl_seat_interface, (int)version, id);
    wl_resource_set_implementation(seat, &seat_impl, NULL, NULL);
    wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER |
                                        WL_SEAT_CAPABILITY_TOUCH);
    if (version >= 2)
        wl_seat_send_name(seat, "seat0");
}

/* The picture of a committed buffer, as the screen would show it */
static void write_shot(struct wl_shm_buffer* shm) {
    int32_t w = wl_shm_buffer_get_width(shm), h = wl_shm_buffer_get_height(shm);
    int32_t stride = wl_shm_buffer_get_stride(shm);
    uint32_t format = wl_shm_buffer_get_format(shm);
    FILE* f = fopen(shot_path, "wb");
    if (!f)
        fail("the shot cannot be written");
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    wl_shm_buffer_begin_access(shm);
    const uint8_t* data = wl_shm_buffer_get_data(shm);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            unsigned char rgb[3];
            if (format == WL_SHM_FORMAT_RGB565) {
                uint16_t p;
                memcpy(&p, data + y * stride + x * 2, 2);
                unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                rgb[0] = (unsigned char)((r << 3) | (r >> 2));
                rgb[1] = (unsigned char)((g << 2) | (g >> 4));
                rgb[2] = (unsigned char)((b << 3) | (b >> 2));
            } else {
                uint32_t p;
                memcpy(&p, data + y * stride + x * 4, 4);
                rgb[0] = (unsigned char)(p >> 16);
                rgb[1] = (unsigned char)(p >> 8);
                rgb[2] = (unsigned char)p;
            }
            fwrite(rgb, 1, 3, f);
        }
    }
    wl_shm_buffer_end_access(shm);
    fclose(f);
}

static void play_script(void);

static void start_script(void) {
    if (script_started)
        return;
    script_started = 1;
    if (keyboard)
        wl_keyboard_send_enter(keyboard, ++serial, surface, &(struct wl_array){0});
    if (script)
        play_script();
}

static void commit_buffer(struct wl_resource* buffer) {
    struct wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm) {
        wl_resource_post_error(buffer, 0, "not a wl_shm buffer");
        return;
    }
    int32_t w = wl_shm_buffer_get_width(shm), h = wl_shm_buffer_get_height(shm);
    uint32_t format = wl_shm_buffer_get_format(shm);
    if (w != last_w || h != last_h || format != last_format) {
        printf("buffer %dx%d %s\n", w, h,
               format == WL_SHM_FORMAT_RGB565     ? "RGB565"
               : format == WL_SHM_FORMAT_XRGB8888 ? "XRGB8888"
                                                  : "other");
        fflush(stdout);
        last_w = w, last_h = h, last_format = format;
    }
    if (shot_path)
        write_shot(shm);
    ++commits;
    if (hold) {
        hold_buffer(buffer);
    } else {
        wl_buffer_send_release(buffer);
    }
    if (!start_title)
        start_script();
}

/* wl_surface */
static void surface_attach(struct wl_client* c, struct wl_resource* r, struct wl_resource* buffer,
                           int32_t x, int32_t y) {
    (void)c, (void)r, (void)x, (void)y;
    pending_buffer = buffer;
}
static void surface_damage(struct wl_client* c, struct wl_resource* r, int32_t x, int32_t y,
                           int32_t w, int32_t h) {
    (void)c, (void)r, (void)x, (void)y, (void)w, (void)h;
}
static void callback_unlink(struct wl_resource* r) {
    wl_list_remove(wl_resource_get_link(r));
}
static void surface_frame(struct wl_client* c, struct wl_resource* r, uint32_t id) {
    (void)r;
    struct wl_resource* cb = wl_resource_create(c, &wl_callback_interface, 1, id);
    wl_resource_set_implementation(cb, NULL, NULL, callback_unlink);
    wl_list_insert(frames.prev, wl_resource_get_link(cb));
}
static void surface_region(struct wl_client* c, struct wl_resource* r, struct wl_resource* reg) {
    (void)c, (void)r, (void)reg;
}
static void surface_commit(struct wl_client* c, struct wl_resource* r) {
    (void)c, (void)r;
    if (toplevel && !configured) {
        struct wl_array states;
        wl_array_init(&states);
        xdg_toplevel_send_configure(toplevel, 0, 0, &states);
        wl_array_release(&states);
        xdg_surface_send_configure(xdg_surface_res, ++serial);
        configured = 1;
    }
    struct wl_resource* buffer = pending_buffer;
    pending_buffer = NULL;
    if (buffer)
        commit_buffer(buffer);
    struct wl_resource *cb, *next;
    wl_resource_for_each_safe(cb, next, &frames) {
        wl_callback_send_done(cb, 0);
        wl_resource_destroy(cb);
    }
}
static void surface_transform(struct wl_client* c, struct wl_resource* r, int32_t v) {
    (void)c, (void)r, (void)v;
}
static void surface_offset(struct wl_client* c, struct wl_resource* r, int32_t x, int32_t y) {
    (void)c, (void)r, (void)x, (void)y;
}
static const struct wl_surface_interface surface_impl = {
    destroy_request,   surface_attach, surface_damage, surface_frame,
    surface_region,    surface_region, surface_commit, surface_transform,
    surface_transform, surface_damage, surface_offset};

static void surface_gone(struct wl_resource* r) {
    if (r == surface)
        surface = NULL;
}

/* wl_compositor and its regions */
static void region_rect(struct wl_client* c, struct wl_resource* r, int32_t x, int32_t y, int32_t w,
                        int32_t h) {
    (void)c, (void)r, (void)x, (void)y, (void)w, (void)h;
}
static const struct wl_region_interface region_impl = {destroy_request, region_rect, region_rect};

static void compositor_create_surface(struct wl_client* c, struct wl_resource* r, uint32_t id) {
    surface = wl_resource_create(c, &wl_surface_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(surface, &surface_impl, NULL, surface_gone);
}
static void compositor_create_region(struct wl_client* c, struct wl_resource* r, uint32_t id) {
    struct wl_resource* region = wl_resource_create(c, &wl_region_interface, 1, id);
    (void)r;
    wl_resource_set_implementation(region, &region_impl, NULL, NULL);
}
static const struct wl_compositor_interface compositor_impl = {compositor_create_surface,
                                                               compositor_create_region};

static void bind_compositor(struct wl_client* c, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* r = wl_resource_create(c, &wl_compositor_interface, (int)version, id);
    wl_resource_set_implementation(r, &compositor_impl, NULL, NULL);
}

/* xdg-shell: one toplevel, configured once at its size of choice */
static void toplevel_string(struct wl_client* c, struct wl_resource* r, const char* s) {
    (void)c, (void)r, (void)s;
}
static void toplevel_title(struct wl_client* c, struct wl_resource* r, const char* title) {
    (void)c, (void)r;
    if (start_title && strcmp(title, start_title) == 0)
        start_script();
}
static void toplevel_parent(struct wl_client* c, struct wl_resource* r, struct wl_resource* p) {
    (void)c, (void)r, (void)p;
}
static void toplevel_menu(struct wl_client* c, struct wl_resource* r, struct wl_resource* seat,
                          uint32_t s, int32_t x, int32_t y) {
    (void)c, (void)r, (void)seat, (void)s, (void)x, (void)y;
}
static void toplevel_move(struct wl_client* c, struct wl_resource* r, struct wl_resource* seat,
                          uint32_t s) {
    (void)c, (void)r, (void)seat, (void)s;
}
static void toplevel_resize(struct wl_client* c, struct wl_resource* r, struct wl_resource* seat,
                            uint32_t s, uint32_t edges) {
    (void)c, (void)r, (void)seat, (void)s, (void)edges;
}
static void toplevel_size(struct wl_client* c, struct wl_resource* r, int32_t w, int32_t h) {
    (void)c, (void)r, (void)w, (void)h;
}
static void toplevel_state(struct wl_client* c, struct wl_resource* r) {
    (void)c, (void)r;
}
static void toplevel_fullscreen(struct wl_client* c, struct wl_resource* r,
                                struct wl_resource* output) {
    (void)c, (void)r, (void)output;
}
static const struct xdg_toplevel_interface toplevel_impl = {
    destroy_request, toplevel_parent,     toplevel_title, toplevel_string, toplevel_menu,
    toplevel_move,   toplevel_resize,     toplevel_size,  toplevel_size,   toplevel_state,
    toplevel_state,  toplevel_fullscreen, toplevel_state, toplevel_state};

static void toplevel_gone(struct wl_resource* r) {
    if (r == toplevel)
        toplevel = NULL;
}

static void xdg_surface_get_toplevel(struct wl_client* c, struct wl_resource* r, uint32_t id) {
    toplevel = wl_resource_create(c, &xdg_toplevel_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(toplevel, &toplevel_impl, NULL, toplevel_gone);
}
static void xdg_surface_get_popup(struct wl_client* c, struct wl_resource* r, uint32_t id,
                                  struct wl_resource* parent, struct wl_resource* positioner) {
    (void)c, (void)id, (void)parent, (void)positioner;
    wl_resource_post_error(r, XDG_WM_BASE_ERROR_ROLE, "no popups here");
}
static void xdg_surface_geometry(struct wl_client* c, struct wl_resource* r, int32_t x, int32_t y,
                                 int32_t w, int32_t h) {
    (void)c, (void)r, (void)x, (void)y, (void)w, (void)h;
}
static void xdg_surface_ack(struct wl_client* c, struct wl_resource* r, uint32_t s) {
    (void)c, (void)r, (void)s;
}
static const struct xdg_surface_interface xdg_surface_impl = {
    destroy_request, xdg_surface_get_toplevel, xdg_surface_get_popup, xdg_surface_geometry,
    xdg_surface_ack};

static void wm_base_positioner(struct wl_client* c, struct wl_resource* r, uint32_t id) {
    (void)c, (void)id;
    wl_resource_post_error(r, XDG_WM_BASE_ERROR_ROLE, "no positioners here");
}
static void wm_base_get_xdg_surface(struct wl_client* c, struct wl_resource* r, uint32_t id,
                                    struct wl_resource* surf) {
    (void)surf;
    xdg_surface_res = wl_resource_create(c, &xdg_surface_interface, wl_resource_get_version(r), id);
    wl_resource_set_implementation(xdg_surface_res, &xdg_surface_impl, NULL, NULL);
}
static void wm_base_pong(struct wl_client* c, struct wl_resource* r, uint32_t s) {
    (void)c, (void)r, (void)s;
}
static const struct xdg_wm_base_interface wm_base_impl = {destroy_request, wm_base_positioner,
                                                          wm_base_get_xdg_surface, wm_base_pong};

static void bind_wm_base(struct wl_client* c, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* r = wl_resource_create(c, &xdg_wm_base_interface, (int)version, id);
    wl_resource_set_implementation(r, &wm_base_impl, NULL, NULL);
}

/* The script, from the first buffer on */
static int play_step(void* data) {
    (void)data;
    play_script();
    return 0;
}

static void play_script(void) {
    char line[256];
    while (fgets(line, sizeof line, script)) {
        char what[16] = "", how[16] = "";
        int a = 0, b = 0, c = 0;
        uint32_t now = ++serial;
        if (sscanf(line, "key %d %15s", &a, how) == 2) {
            if (keyboard)
                wl_keyboard_send_key(keyboard, now, 0, (uint32_t)a,
                                     strcmp(how, "down") == 0 ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                              : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (sscanf(line, "mods %d", &a) == 1) {
            if (keyboard)
                wl_keyboard_send_modifiers(keyboard, now, (uint32_t)a, 0, 0, 0);
        } else if (sscanf(line, "touch %15s %d %d %d", what, &a, &b, &c) >= 2) {
            if (!touch)
                continue;
            if (strcmp(what, "down") == 0)
                wl_touch_send_down(touch, now, 0, surface, a, wl_fixed_from_int(b),
                                   wl_fixed_from_int(c));
            else if (strcmp(what, "motion") == 0)
                wl_touch_send_motion(touch, 0, a, wl_fixed_from_int(b), wl_fixed_from_int(c));
            else if (strcmp(what, "cancel") == 0)
                wl_touch_send_cancel(touch);
            else
                wl_touch_send_up(touch, now, 0, a);
            wl_touch_send_frame(touch);
        } else if (sscanf(line, "sleep %d", &a) == 1) {
            wl_display_flush_clients(display);
            wl_event_source_timer_update(script_timer, a > 0 ? a : 1);
            return;
        } else if (strncmp(line, "quit", 4) == 0) {
            wl_display_terminate(display);
            return;
        } else if (line[0] != '\n' && line[0] != '#') {
            fprintf(stderr, "stand_in_compositor: not understood: %s", line);
            exit(2);
        }
    }
    printf("played\n");
    fflush(stdout);
}

static int terminate(int signal, void* data) {
    (void)signal, (void)data;
    wl_display_terminate(display);
    return 0;
}

static void client_gone(struct wl_listener* listener, void* data) {
    (void)data;
    free(listener);
    surface = xdg_surface_res = toplevel = keyboard = pointer = touch = NULL;
    pending_buffer = NULL;
    configured = 0;
    script_started = 0;
    if (count && commits > 0) {
        printf("commits %ld\n", commits);
        fflush(stdout);
    }
    commits = 0;
}

/* Each client's end heard by a listener of its own */
static void client_created(struct wl_listener* listener, void* data) {
    (void)listener;
    struct wl_listener* gone = calloc(1, sizeof *gone);
    if (!gone)
        fail("out of memory");
    gone->notify = client_gone;
    wl_client_add_destroy_listener((struct wl_client*)data, gone);
}
static struct wl_listener created_listener = {.notify = client_created};

int main(int argc, char** argv) {
    int rgb565 = 0;
    if (argc < 2)
        fail("usage: stand_in_compositor SOCKET_NAME [--rgb565] [--keymap garbage] "
             "[--hold] [--script FILE] [--when-titled TITLE] [--shot PPM] [--count]");
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--rgb565") == 0) {
            rgb565 = 1;
        } else if (strcmp(argv[i], "--hold") == 0) {
            hold = 1;
        } else if (strcmp(argv[i], "--count") == 0) {
            count = 1;
        } else if (strcmp(argv[i], "--keymap") == 0 && i + 1 < argc) {
            keymap_kind = argv[++i];
        } else if (strcmp(argv[i], "--when-titled") == 0 && i + 1 < argc) {
            start_title = argv[++i];
        } else if (strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shot_path = argv[++i];
        } else if (strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            script = fopen(argv[++i], "r");
            if (!script)
                fail("the script cannot be read");
        } else {
            fail("unknown option");
        }
    }
    wl_list_init(&frames);
    display = wl_display_create();
    if (!display || wl_display_add_socket(display, argv[1]) != 0)
        fail("no socket (is XDG_RUNTIME_DIR set?)");
    if (wl_display_init_shm(display) != 0)
        fail("no wl_shm");
    if (rgb565)
        wl_display_add_shm_format(display, WL_SHM_FORMAT_RGB565);
    if (!wl_global_create(display, &wl_compositor_interface, 4, NULL, bind_compositor) ||
        !wl_global_create(display, &xdg_wm_base_interface, 1, NULL, bind_wm_base) ||
        !wl_global_create(display, &wl_seat_interface, 5, NULL, bind_seat))
        fail("no globals");
    wl_display_add_client_created_listener(display, &created_listener);
    script_timer = wl_event_loop_add_timer(wl_display_get_event_loop(display), play_step, NULL);
    wl_event_loop_add_signal(wl_display_get_event_loop(display), SIGTERM, terminate, NULL);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
