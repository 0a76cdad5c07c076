// The peer of the layout benchmarks: the same page laid out by litehtml with the same fixed metrics
// (each byte 8 pixels per 12 points, height 16, descent 4, pictures of their WIDTH and HEIGHT), and
// pictures with ALIGN=left or right floating as ours do, tables with the display rules of a browser's
// default style sheet. Its container draws nothing.
#pragma once

#include <litehtml/litehtml.h>

#include <cstring>
#include <string>

// Gives litehtml a container that measures but never paints. Layout comes only from fixed font
// metrics, fixed picture sizes and a 600 by 800 viewport, so results depend on the page and the
// width given to Render, not on the machine.
class TLitehtmlPeer final : public litehtml::document_container {
public:
    explicit TLitehtmlPeer(const std::string& Page)
    {
        // The master style sheet must be in the context before createFromString, since the
        // document is built against this context's styles.
        FContext.load_master_stylesheet(
            "html,body,div,p,form,ul,ol,li{display:block} head,style,script,title{display:none}"
            "p{margin-top:14px;margin-bottom:14px} body{margin:5px 10px} img{display:inline-block}"
            "img[align=left]{float:left} img[align=right]{float:right}"
            "input{display:inline-block;width:125px;height:24px} li{display:list-item}"
            // Tables as a browser's default style sheet has them.
            "table{display:table;border-collapse:separate;border-spacing:2px}"
            "caption{display:table-caption;text-align:center} colgroup{display:table-column-group}"
            "col{display:table-column} thead{display:table-header-group;vertical-align:middle}"
            "tbody{display:table-row-group;vertical-align:middle}"
            "tfoot{display:table-footer-group;vertical-align:middle} tr{display:table-row;vertical-align:inherit}"
            "td,th{display:table-cell;vertical-align:inherit;padding:1px} th{font-weight:bold;text-align:center}"
            // The cells of a table with a BORDER take a border of 1 pixel, as a browser gives them.
            "table[border]>tr>td,table[border]>tr>th,table[border]>tbody>tr>td,table[border]>tbody>tr>th,"
            "table[border]>thead>tr>td,table[border]>thead>tr>th,table[border]>tfoot>tr>td,"
            "table[border]>tfoot>tr>th{border:1px inset}");
        // The document keeps this object as its container and FContext as its context, so both
        // must live as long as FDoc.
        FDoc = litehtml::document::createFromString(Page.c_str(), this, &FContext);
    }
    // Lays the page out at Width pixels and returns what litehtml's render returns; Height reads
    // the result of this call.
    int Render(int Width) { return FDoc->render(Width); }
    // The page's height as the last Render laid it out.
    int Height() const { return FDoc->height(); }

    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                   litehtml::font_metrics* fm) override
    {
        // A size of zero or less falls back to 16. For em 16, height is 16, descent 4, ascent 12
        // and x-height 8.
        const int em = size > 0 ? size : 16;
        if (fm) {
            fm->height = em;
            fm->descent = em / 4;
            fm->ascent = em - em / 4;
            fm->x_height = em / 2;
        }
        // The font handle is the size itself, which text_width reads back, so no font object
        // exists and delete_font has nothing to free.
        return static_cast<litehtml::uint_ptr>(em);
    }
    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override
    {
        // Width is bytes times half the em: with em 16, "hello" is 5 × 8 = 40 pixels. strlen
        // counts bytes, so a multibyte character counts as several.
        return static_cast<int>(std::strlen(text)) * (static_cast<int>(hFont) / 2);
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                   const litehtml::position&) override
    {}
    // 72 points make 96 pixels, so 12 points become 16 pixels.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "serif"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    // Every picture source reports 40 by 60, whatever its name.
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override
    {
        sz.width = 40;
        sz.height = 60;
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    // The same 600 by 800 as the media features, so media queries and layout see one viewport.
    void get_client_rect(litehtml::position& client) const override
    {
        client.x = client.y = 0;
        client.width = 600;
        client.height = 800;
    }
    // Returning null leaves every tag to litehtml's own element types.
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = 600;
        media.height = media.device_height = 800;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }

private:
    // FContext is declared before FDoc, so FDoc is destroyed first, while the context it was built
    // with still exists.
    litehtml::context FContext;
    litehtml::document::ptr FDoc;
};
