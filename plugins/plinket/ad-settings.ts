// The ad placement's build settings.

// Prepare real ads: initialise out of testing mode and configure the banner's ad unit.
export const liveAds = true;

// The banner ad units configured on a mobile host. These are the ad network's published sample
// banner units, standing in until the maker's own units are set here.
export const iosBannerUnitId = 'ca-app-pub-3940256099942544/2934735716';
export const androidBannerUnitId = 'ca-app-pub-3940256099942544/6300978111';

// The web banner's ad client and slot, for a plain browser; empty in this program.
export const webAdClientId = '';
export const webAdSlot = '';
