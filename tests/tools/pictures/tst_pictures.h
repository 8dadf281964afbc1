/*
 * Declares one Qt Test class whose slots check pixels of a shared set of pictures, with the slots'
 * bodies spread over several sources. Qt Test finds the slots through the meta-object and feeds
 * each test the rows of its matching _data slot.
 */
#pragma once

#include "PictureSet.h"

#include <QImage>
#include <QObject>
#include <array>

using enum morvane::PictureId;

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the pictures must be in place when it
    // returns.
    void initTestCase();

    // File formats (tst_pictures.cpp); the loader's errors are tests/assets'.
    void storedFormat_data();
    void storedFormat();
    void titleLayout();
    void iconFile();
    void iconPicture();
    void themeIcons_data();
    void themeIcons();
    void regenerationIsByteExact();

    // Cannon and muzzle flash (tst_sprites.cpp).
    void cannonRows_data();
    void cannonRows();
    // Mask minus sprite is 624 - 596 = 28 rim pixels; 17 lie in column 1, and the other 11 must
    // touch the cannon.
    void cannonRim();
    void cannonShades();
    void cannonFeatures();
    void colourSources_data();
    void colourSources();
    void flashRows_data();
    void flashRows();
    void flashColours();

    // Tank (tst_tank.cpp).
    void tankPalette();
    void tankParts_data();
    void tankParts();
    void tankRows_data();
    void tankRows();
    void tankEnds_data();
    void tankEnds();
    void tankReach();
    void tankRunningGear();

    // Explosion strip (tst_explosion.cpp).
    void explosionExtent_data();
    void explosionExtent();
    void explosionRepeatsTank_data();
    void explosionRepeatsTank();
    void explosionHatch_data();
    void explosionHatch();
    void explosionFire_data();
    void explosionFire();
    void explosionSequence();
    void explosionColours();

    // Ground tile (tst_ground.cpp).
    void groundHorizon_data();
    void groundHorizon();
    void groundRowAverages_data();
    void groundRowAverages();
    void groundSpeckle();
    void groundWraps();

private:
    // The index is unchecked: id must be below kPictureCount.
    const QImage &picture(morvane::PictureId id) const { return m_pictures[size_t(id)]; }

    std::array<QImage, morvane::kPictureCount> m_pictures; // in their stored formats
};
